#include "core/environment.hpp"

namespace zor {

Environment read_environment() {
  // Filled by position, so this order must match the order of the struct's fields.
  return Environment{platform::get_env("ZOR_DATA"), platform::get_env("ZOR_DOSBOX"), platform::get_env("ZOR_FILES"),
                     platform::get_env("ZOR_UPDATE_BASE")};
}

}  // namespace zor
