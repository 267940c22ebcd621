// zor-icon-pack OUTPUT.ico: the window icon at every size of the program file's icon group.
#include <cstdio>
#include <fstream>

#include "app/icon_group.hpp"
#include "core/window_icon.hpp"

// Scales the window icon to each group size, encodes every image as PNG and writes them all as one
// ICO file. The output is opened only after every image has been encoded.
int main(int argc, char** argv) {
  using namespace zor::icon_pack;
  if (argc != 2) {
    std::fputs("usage: zor-icon-pack OUTPUT.ico\n", stderr);
    return 2;
  }
  std::vector<GroupImage> images;
  for (const int size : GROUP_SIZES) {
    const auto pixels = scale_nearest(zor::window_icon_rgba(), zor::ICON_SIZE, size);
    std::string png = png_from_rgba(pixels, size);
    if (png.empty()) {
      std::fprintf(stderr, "zor-icon-pack: libpng could not write the %d px image\n", size);
      return 1;
    }
    images.push_back({size, std::move(png)});
  }
  const std::string ico = ico_file(images);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
  out.close();
  // Checked after close, because buffered bytes may reach the disk only then and a write error
  // shows late.
  if (!out) {
    std::fprintf(stderr, "zor-icon-pack: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
