// The Windows exception codes of the fault table: which codes are faults at
// all, and which fault kind each one is. Shared by the x86-64 and the 32-bit
// handlers, which differ in how they reach the failure, not in what it is.
#pragma once

#include <windows.h>

#include "faults.hpp"

namespace zeph::detail {

/// True for the codes that the processor and the system raise: severity
/// warning or error, without the customer bit of an application's own codes,
/// and not a guard-page hit, which a program's own guard pages raise on
/// purpose.
bool is_fault_code(DWORD code);

/// The fault kind of `record`; an access violation is split by the
/// inaccessible address, its second parameter (0 when it has none).
fault_kind classify_fault(const EXCEPTION_RECORD& record);

}  // namespace zeph::detail
