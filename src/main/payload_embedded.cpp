#include "main/payload.hpp"
#include "main/payload_id.hpp"

extern "C" const unsigned char zor_payload_begin[];
extern "C" const unsigned char zor_payload_end[];

namespace zor {

PayloadArchive embedded_payload() {
  return {std::span<const unsigned char>(zor_payload_begin,
                                         static_cast<std::size_t>(zor_payload_end - zor_payload_begin)),
          PAYLOAD_ID};
}

}  // namespace zor
