// The fault table: which named failure, with which message, each kind of
// fault becomes; the registration chain; and thread scopes. What a fault
// looks like on the platform is decided in faults_<platform>.cpp.
#include "faults.hpp"

#include <array>
#include <zeph/failure.hpp>
#include <zeph/fault_scope.hpp>

#include "raise.hpp"

namespace zeph {
namespace detail {
namespace {

struct fault_row {
  failure_id id;
  const char* message;
};

// Indexed by fault_kind.
constexpr std::array<fault_row, 18> fault_table = {{
    {failure_id::storage_error, "stack overflow (or erroneous memory access)"},
    {failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION"},
    {failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW"},
    {failure_id::constraint_error, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {failure_id::constraint_error, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {failure_id::constraint_error, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {failure_id::constraint_error, "EXCEPTION_FLT_INVALID_OPERATION"},
    {failure_id::constraint_error, "EXCEPTION_FLT_OVERFLOW"},
    {failure_id::program_error, "EXCEPTION_FLT_STACK_CHECK"},
    {failure_id::constraint_error, "EXCEPTION_FLT_UNDERFLOW"},
    {failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {failure_id::constraint_error, "EXCEPTION_INT_OVERFLOW"},
    {failure_id::program_error, "EXCEPTION_PRIV_INSTRUCTION"},
    {failure_id::program_error, "EXCEPTION_SINGLE_STEP"},
    {failure_id::constraint_error, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {failure_id::program_error, "EXCEPTION_INVALID_DISPOSITION"},
    {failure_id::program_error, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {failure_id::program_error, "unhandled signal"},
}};
static_assert(fault_table.size() == static_cast<std::size_t>(fault_kind::unhandled) + 1);

}  // namespace

void raise_fault(fault_kind kind) {
  const fault_row& row = fault_table[static_cast<std::size_t>(kind)];
  raise(row.id, row.message);
}

void install_fault_handlers_once() {
  // A function-local static: the C++ run-time makes its first use safe
  // from concurrent threads.
  static const bool installed = (install_fault_handlers(), true);
  (void)installed;
}

}  // namespace detail

void install_SEH_handler(fault_registration* record) {
  detail::install_fault_handlers_once();
  detail::link_registration(*record);
  (void)detail::arm_thread();
}

fault_registration::~fault_registration() { detail::unlink_registration(*this); }

void rearm_stack_guard() { detail::rearm_thread_stack(); }

fault_scope::fault_scope() {
  detail::install_fault_handlers_once();
  detail::link_registration(registration_);
  armed_ = detail::arm_thread();
}

fault_scope::~fault_scope() {
  if (armed_) detail::disarm_thread();
  detail::unlink_registration(registration_);
}

}  // namespace zeph
