#pragma once
// Files of the checkout and of the build folder that tests read. They are defined in a source the
// build generates (test_paths.cpp.in), so the checkout's absolute paths reach that one file and
// every other test compiles the same in any checkout, sharing the compiler cache.
#include <string_view>

namespace zor::test {

// The development release key: its private half (PEM) and its public key file.
extern const std::string_view DEVELOPMENT_KEY_PEM;
extern const std::string_view DEVELOPMENT_KEY_TEXT;
// The public key file the launcher was built with (ZOR_RELEASE_KEY_FILE).
extern const std::string_view RELEASE_KEY_FILE;
// The committed digest table of the synthetic copy.
extern const std::string_view SYNTHETIC_DIGEST_TABLE;
// The DOS programs assembled from dos/, and the DOS test programs assembled beside their tests.
extern const std::string_view DOS_FILES;
extern const std::string_view DOS_TEST_FILES;
// The folder the payload's files/ were packed from (ZOR_FILES_DIR).
extern const std::string_view PAYLOAD_FILES_DIR;
// The DOSBox folder the payload's dosbox/ was packed from (ZOR_DOSBOX_DIR); empty when none.
extern const std::string_view PAYLOAD_DOSBOX_DIR;
// The Linux build of DOSBox Staging, unpacked into the build folder for the tests; empty when
// its archive was not found at configure time.
extern const std::string_view STAGING_DOSBOX;

}  // namespace zor::test
