/*
 * Presents the linked-in archive as a span over its own bytes, uncopied, together with its id and
 * key file names.
 */
#include "core/payload.hpp"
#include "main/payload_id.hpp"

extern "C" const unsigned char zor_payload_begin[];
extern "C" const unsigned char zor_payload_end[];

namespace zor {
namespace {

constexpr std::string_view KEY_FILES[] = {
    "files/ZOR.COM", "files/ZORSETUP.COM", "files/HALL.DAX",
#ifdef ZOR_PAYLOAD_DOSBOX
    ZOR_PAYLOAD_DOSBOX,
#endif
};

}  // namespace

PayloadArchive embedded_payload() {
  // The end symbol marks one past the last byte, so the size is end minus begin.
  return {std::span<const unsigned char>(zor_payload_begin,
                                         static_cast<std::size_t>(zor_payload_end - zor_payload_begin)),
          PAYLOAD_ID, KEY_FILES};
}

}  // namespace zor
