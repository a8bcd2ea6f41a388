// The image routine over the x87 unit's extended arithmetic: long double
// on x86 with GCC, computed with a 64-bit significand and round to nearest.
#include <array>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_steps.hpp"
#include "x87.hpp"

namespace zeph::detail {
namespace {

struct x87 {
  using real = long double;
  static constexpr bool table_search = true;

  // 10^0 to 10^22 are exact in double as well (5^22 < 2^53), and the x87
  // multiplies and compares with a double operand directly: the same
  // values as extended entries, loaded more cheaply.
  static constexpr std::array<double, top_power + 1> powten = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  static long double power(int k) { return powten[k]; }
  static constexpr long double half() { return 0.5L; }
  static constexpr long double ten() { return 10.0L; }
  static long double abs(long double value) {
    return __builtin_fabsl(value);
  }  // clears the sign, any encoding

  // The image is computed under the initial control word. A caller's other
  // word (precision, rounding, masks) and its status flags are given back
  // when the scope ends, on return or while a failure propagates, so that
  // neither its rounding mode nor its unmasked exceptions touch the image
  // and none of the image's flags reach it. Only the word and the flags are
  // saved: the compiler may already hold values on the register stack when
  // the scope begins, and a saved stack top or tag word given back at the
  // end would leave phantom registers that overflow the stack a few calls
  // later. The value passes through the scope so that no arithmetic on it
  // comes before the word is set. Loading a word is cheap, clearing flags
  // dear and loading a whole environment dearer still, so each is done only
  // where it is needed. MXCSR is never touched.
  class unit_scope {
   public:
    explicit unit_scope(long double& value) : control_(control_word()), status_(status_word()) {
      if (control_ != initial_control_word) {
        // Masking everything cannot trap, unless a trap is already pending.
        (status_ & summary_bit) != 0 ? set_control_word(initial_control_word)
                                     : load_control_word(initial_control_word);
      }
      asm volatile("" : "+t"(value));
    }
    ~unit_scope() {
      const auto flags = static_cast<std::uint16_t>(status_ & status_flag_bits);
      if ((status_word() & status_flag_bits) == flags) {
        if (control_ != initial_control_word) load_control_word(control_);
      } else if (flags == 0) {
        clear_status_flags();
        if (control_ != initial_control_word) load_control_word(control_);
      } else {
        set_control_and_flags(control_, status_);
      }
    }
    unit_scope(const unit_scope&) = delete;
    unit_scope& operator=(const unit_scope&) = delete;

   private:
    std::uint16_t control_;
    std::uint16_t status_;
  };

  // Marks every register of the unit's stack empty; the control and status
  // words stay as they are.
  static void free_registers() {
    asm volatile(
        "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
        "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)" ::
            : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  }

  static encoding decode(long double value) {
    const extended_bits bits = encoding_of(value);
    return {(bits.sign_exponent & sign_bit) != 0,
            static_cast<std::uint16_t>(bits.sign_exponent & exponent_mask), bits.significand};
  }

  // Truncation of a value from 0 to 2^63 without switching the control
  // word: the store rounds to nearest, and one step down undoes rounding up.
  static std::uint64_t truncate(long double value) {
    std::int64_t rounded;
    asm("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
    if (static_cast<long double>(rounded) > value) --rounded;
    return static_cast<std::uint64_t>(rounded);
  }
};

}  // namespace

template <>
long double adjust_scale<long double>(image_state& st, long double work_value, int s) {
  return adjust<x87>(st, work_value, s, 0);  // any estimate gives the same result
}

template <>
search_probe<long double> plain_search<long double>(long double work_value, int s, bool up) {
  int m;
  const long double t = up ? search_up<x87>(work_value, s, m) : search_down<x87>(work_value, s, m);
  return {t, m};
}

template <>
search_probe<long double> table_search<long double>(long double work_value, int s, bool up, int estimate) {
  int m;
  const long double t = up ? search_up_from<x87>(work_value, s, m, estimate)
                           : search_down_from<x87>(work_value, s, m, estimate);
  return {t, m};
}

[[gnu::noinline]] std::size_t full_image_hardware(long double value, char* buffer, std::size_t fill,
                                                  field fore, field aft, field exp) {
  return full_image<x87>(value, buffer, fill, fore, aft, exp);
}

[[gnu::noinline]] std::size_t full_image_hardware_encoding(extended_bits value, char* buffer,
                                                           std::size_t fill, field fore, field aft,
                                                           field exp) {
  return full_image_hardware(long_double_of(value), buffer, fill, fore, aft, exp);
}

std::size_t set_image_hardware(long double value, char* buffer, std::size_t fill, field fore, field aft,
                               field exp) {
  return float_path_image(encoding_of_argument(value), buffer, fill, fore, aft, exp,
                          full_image_hardware_encoding);
}

}  // namespace zeph::detail
