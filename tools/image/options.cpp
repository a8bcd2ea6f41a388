// Options are long ("--fore 3", "--fore=3", or any unambiguous prefix:
// "--fo 3") or short ("-f FILE", "-fFILE"); an argument that reads as a
// number or a special ("-1.5", "-inf") is a value, and "-" alone is
// standard input.
#include "options.hpp"

#include <array>
#include <string_view>
#include <zeph/image.hpp>

#include "value.hpp"

namespace zeph::tool {
namespace {

// Turns argv into options in one pass. parse_options sorts each argument into operand or option;
// take_option looks an option up in specs and finds its value, and apply stores the result and
// notes in given what was set. Conflicts are judged by check after the loop, so they are found
// whatever the order of the options. Refusals leave as usage_error through refuse.
enum class key { help, version, file, fore, aft, exp, width, double_precision, extended, table };

struct option_spec {
  std::string_view name;
  char letter;  // 0: no short form
  bool takes_value;
  key which;
};

constexpr std::array<option_spec, 10> specs = {{
    {"help", 'h', false, key::help},
    {"version", 'V', false, key::version},
    {"file", 'f', true, key::file},
    {"fore", 0, true, key::fore},
    {"aft", 0, true, key::aft},
    {"exp", 0, true, key::exp},
    {"width", 0, true, key::width},
    {"double", 0, false, key::double_precision},
    {"extended", 0, false, key::extended},
    {"table", 0, false, key::table},
}};

// What was given, for the checks of options that do not go together.
struct given {
  // Kept beside options, whose numbers do not show whether they were given, and whose type holds
  // just the later of --double and --extended.
  bool fore = false, aft = false, exp = false, width = false, double_precision = false, extended = false;
};

[[noreturn]] void refuse(std::string what) { throw usage_error{std::move(what)}; }

bool is_value_text(std::string_view text) {
  // One minus is dropped and, special words apart, only the next character counts: "-.5" and "-1x"
  // are values, "-f" and "--" are not.
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty()) return false;
  return (text[0] >= '0' && text[0] <= '9') || text[0] == '.' || is_special_word(text);
}

int number_of(std::string_view option, const char* text, long low, long high) {
  // parse_number takes one to nine plain digits, so "+3" and "-1" are refused like a number out of
  // range, and what passes fits an int.
  const auto number = parse_number(text, low, high);
  if (!number) {
    refuse("--" + std::string(option) + " needs a number from " + std::to_string(low) + " to " +
           std::to_string(high));
  }
  return static_cast<int>(*number);
}

void apply(const option_spec& spec, const char* text, int index, options& o, given& g) {
  switch (spec.which) {
    case key::help:
      o.help = true;
      break;
    case key::version:
      o.version = true;
      break;
    case key::double_precision:
      o.type = precision::double_precision, g.double_precision = true;
      break;
    case key::extended:
      o.type = precision::extended, g.extended = true;
      break;
    case key::table:
      o.table = true;
      break;
    case key::file:
      // The pointer itself is kept, so argv must outlive the options.
      o.operands.push_back({text, index, true});
      break;
    case key::fore:
      o.shape.fore = number_of(spec.name, text, 0, 255), g.fore = true;
      break;
    case key::aft:
      o.shape.aft = number_of(spec.name, text, 0, 255), g.aft = true;
      break;
    case key::exp:
      o.shape.exp = number_of(spec.name, text, 0, 255), g.exp = true;
      break;
    case key::width:
      o.shape.width = number_of(spec.name, text, 1, static_cast<long>(max_image_length)), g.width = true;
      break;
  }
}

const option_spec* find_short(char letter) {
  for (const auto& spec : specs) {
    // A letter of 0 never matches: the caller passes the second character of an argument that has
    // at least two.
    if (spec.letter == letter) return &spec;
  }
  return nullptr;
}

// The option that `name` names: itself, or the one option it begins.
const option_spec* find_long(std::string_view name) {
  const option_spec* found = nullptr;
  int matches = 0;
  std::string candidates;
  for (const auto& spec : specs) {
    // An exact name wins at once. Otherwise prefixes are counted: "fo" begins only fore, while
    // "ex" begins exp and extended and is refused.
    if (spec.name == name) return &spec;
    // An empty name, as in "--=3", would begin every option; skipped, it ends as an unknown one.
    if (name.empty() || !spec.name.starts_with(name)) continue;
    candidates += " '--" + std::string(spec.name) + "'";
    found = &spec, ++matches;
  }
  if (matches > 1) refuse("option '--" + std::string(name) + "' is ambiguous; possibilities:" + candidates);
  return found;
}

// Takes the option at argv[i] (and its value, which may be the next
// argument); returns the index of the last argument used.
int take_option(int argc, char** argv, int i, options& o, given& g) {
  const std::string_view arg = argv[i];
  const bool is_long = arg.starts_with("--");
  const std::size_t equals = is_long ? arg.find('=') : std::string_view::npos;
  // In "--fore=3" equals is 6: the name is the 4 characters from 2, and the value starts at 7.
  const std::string_view name = is_long ? arg.substr(2, equals == arg.npos ? arg.npos : equals - 2) : arg;
  const option_spec* spec = is_long ? find_long(name) : find_short(arg[1]);
  const bool attached = is_long ? equals != arg.npos : arg.size() > 2;
  // Short flags cannot be joined: "-hV" is refused because h takes no value.
  if (spec == nullptr || (!is_long && attached && !spec->takes_value)) {
    refuse("unknown option '" + std::string(is_long ? arg.substr(0, equals) : arg) + "'");
  }
  const std::string shown = is_long ? "--" + std::string(spec->name) : "-" + std::string(1, spec->letter);
  if (!spec->takes_value) {
    if (attached) refuse("option '" + shown + "' takes no value");
    apply(*spec, nullptr, i, o, g);
    return i;
  }
  if (attached) {
    apply(*spec, argv[i] + (is_long ? equals + 1 : 2), i, o, g);
    return i;
  }
  if (i + 1 >= argc) refuse(shown + " needs a value");
  // The next argument is taken whatever it looks like: "--file --" names a file "--", and "--fore
  // -h" fails as a number.
  apply(*spec, argv[i + 1], i + 1, o, g);
  return i + 1;
}

void check(const options& o, const given& g) {
  // Help and version skip these checks, but a malformed option has already thrown by now.
  if (o.help || o.version) return;
  if (o.table) {
    if (o.operands.size() != 1 || o.operands.front().lines) refuse("--table takes exactly one VALUE");
    const std::pair<bool, const char*> layout[] = {
        {g.fore, "--fore"}, {g.aft, "--aft"}, {g.exp, "--exp"}, {g.width, "--width"}};
    for (const auto& [is_given, name] : layout) {
      if (is_given) refuse(std::string(name) + " does not apply with --table, which shows a grid of layouts");
    }
  }
  if (g.fore && g.width) refuse("--fore does not apply with --width, which right-justifies without Fore");
  if (g.double_precision && g.extended)
    refuse("--double does not apply with --extended: a value has one type");
}

}  // namespace

options parse_options(int argc, char** argv) {
  options o;
  given g;
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-" || only_operands || !arg.starts_with('-') || is_value_text(arg)) {
      o.operands.push_back({argv[i], i, arg == "-"});
    } else if (arg == "--") {
      only_operands = true;
    } else {
      i = take_option(argc, argv, i, o, g);
    }
  }
  // Index 0 is the program's name, so it cannot be mistaken for a real operand's place. With
  // --table nothing is added, and check reports the missing VALUE.
  if (o.operands.empty() && !o.table) o.operands.push_back({"-", 0, true});
  check(o, g);
  return o;
}

}  // namespace zeph::tool
