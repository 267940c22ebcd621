#pragma once
// Lays out an update server folder the way the launcher reads it; any static web server can
// then serve the folder as the update base address.
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "signer.hpp"

namespace zor::publish {

struct LauncherBuild {
  std::string platform;     // "windows", "linux"
  platform::Path program;   // its file name is the name on the server
};

// "launcher.txt", "launcher.sig" and each program directly in `out_dir`.
Status publish_launcher(const ReleaseSigner& signer, const std::string& version,
                        const std::vector<LauncherBuild>& builds, const platform::Path& out_dir);

// "release/manifest.txt", "release/manifest.sig" and the files in "release/".
Status publish_hall(const ReleaseSigner& signer, const std::string& version,
                    const std::vector<platform::Path>& files, const platform::Path& out_dir);

}  // namespace zor::publish
