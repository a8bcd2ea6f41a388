# From clang's JSON dump of the zeph:: declarations of the public headers:
# with --arg want functions, the mangled names of the functions and members
# that the headers declare and the library must define and export (not
# inline, constexpr, deleted or defaulted; templates are defined in the
# headers). With --arg want unmarked, the inline variables without the
# export mark: each user defines those, and only the mark makes every
# shared object of a process use one of them.
def entry_function:
  (.kind | IN("FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl"))
  and (.inline | not) and (.constexpr | not) and (.explicitlyDeleted | not)
  and (.explicitlyDefaulted == null) and (.isImplicit | not)
  and (any(.inner[]?; .kind == "CompoundStmt") | not);
def unmarked_variable:
  .kind == "VarDecl" and .inline == true and (.constexpr | not)
  and (any(.inner[]?; .kind == "VisibilityAttr") | not);
def entries:
  if $want == "functions" and entry_function then .mangledName
  elif $want == "unmarked" and unmarked_variable then .name
  elif .kind == "CXXRecordDecl" or .kind == "NamespaceDecl" then .inner[]? | entries
  else empty end;
entries
