// The window icon, and the icon group and version resource of the Windows program file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/window_icon.hpp"
#include "support/temp_dir.hpp"

#ifdef _WIN32
#include <windows.h>

#include "core/build_constants.hpp"
#else
#include <png.h>

#include "platform/helper_programs.hpp"
#endif

namespace zor {
namespace {

using Rgb = std::array<int, 3>;

Rgb icon_pixel(int x, int y) {
  const auto icon = window_icon_rgba();
  // Rows run from the top with four bytes per pixel. In the 64-pixel icon, pixel (1, 1) starts at
  // (1 * 64 + 1) * 4 = 260. The alpha byte is left out, as the callers compare only colours.
  const std::size_t at = (static_cast<std::size_t>(y) * ICON_SIZE + x) * 4;
  return {icon[at], icon[at + 1], icon[at + 2]};
}

// The hue checks are loose so that shaded pixels pass: green must lead red and blue by more than
// 60, so {40, 101, 40} is greenish and {41, 101, 40} is not. Only white is matched exactly.
bool greenish(Rgb c) { return c[1] > c[0] + 60 && c[1] > c[2] + 60; }
bool goldish(Rgb c) { return c[0] > 150 && c[1] > 130 && c[2] < c[1] - 40; }
bool redish(Rgb c) { return c[0] > 120 && c[1] < 40 && c[2] < 40; }
bool white(Rgb c) { return c == Rgb{255, 255, 255}; }
bool dark_blue(Rgb c) { return c[2] > 80 && c[0] < 40 && c[1] < 40; }

TEST(WindowIcon, OpaqueRgbaRowsFromTheTop) {
  const auto icon = window_icon_rgba();
  // 64 * 64 pixels of 4 bytes each.
  ASSERT_EQ(icon.size(), 16384u);
  for (std::size_t i = 3; i < icon.size(); i += 4) ASSERT_EQ(icon[i], 255) << "pixel " << i / 4;
  // Gems in the four corners, the gold frame between them, the blue field inside, the white
  // shield with its red cross in the middle. A flipped, shifted or channel-swapped image
  // fails one of these.
  for (const auto& [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}})
    EXPECT_TRUE(greenish(icon_pixel(x, y))) << x << "," << y;
  for (const auto& [x, y] : {std::pair{32, 0}, {32, 63}, {0, 32}, {63, 32}})
    EXPECT_TRUE(goldish(icon_pixel(x, y))) << x << "," << y;
  EXPECT_TRUE(dark_blue(icon_pixel(8, 30)));
  EXPECT_TRUE(white(icon_pixel(22, 16)));
  EXPECT_TRUE(redish(icon_pixel(31, 30)));
  EXPECT_TRUE(redish(icon_pixel(24, 22)));
}

// The icon packer's output: an .ico whose images are PNGs of the icon at each size, scaled
// nearest-neighbour.
struct IcoEntry {
  int size;
  int planes;
  int bits;
  std::string png;
};

// The casts matter because plain char may be signed: a byte of 0x80 would otherwise turn negative
// and set all the higher bits. Bytes 0x80 0x01 give 0x0180, that is 384.
unsigned le16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::uint32_t le32(const std::string& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The order counts as well as the sizes, since the tests match entries to this list by index.
constexpr int GROUP_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

#ifndef _WIN32
std::vector<IcoEntry> read_ico(const std::string& file) {
  std::vector<IcoEntry> entries;
  EXPECT_GE(file.size(), 6u);
  // EXPECT_GE only records the failure and goes on, so this return is what keeps the header reads
  // below within the string.
  if (file.size() < 6) return entries;
  EXPECT_EQ(le16(file, 0), 0u);
  EXPECT_EQ(le16(file, 2), 1u);
  const unsigned count = le16(file, 4);
  for (unsigned i = 0; i < count; ++i) {
    // The header takes 6 bytes and each directory entry 16, so the third entry starts at 38.
    // Within an entry, planes are at 4, bits per pixel at 6, the image's length at 8 and its
    // offset in the file at 12.
    const std::size_t at = 6 + 16 * i;
    const std::uint32_t length = le32(file, at + 8);
    const std::uint32_t offset = le32(file, at + 12);
    // Widened to size_t before adding, so that where size_t has 64 bits a large offset and length
    // can't wrap around and pass.
    EXPECT_LE(std::size_t{offset} + length, file.size());
    const int side = static_cast<unsigned char>(file[at]);
    EXPECT_EQ(static_cast<unsigned char>(file[at + 1]), side);
    // A side of 256 doesn't fit into one byte, and the format stores it as 0.
    entries.push_back({side == 0 ? 256 : side, static_cast<int>(le16(file, at + 4)),
                       static_cast<int>(le16(file, at + 6)), file.substr(offset, length)});
  }
  return entries;
}

TEST(IconGroup, EverySizeIsAPngOfTheIconScaledNearestNeighbour) {
  test::TempDir dir{"ico"};
  const auto output = dir / "icon.ico";
  const auto run = platform::run_and_wait(test::sibling_program("zor-icon-pack"), {output.native()});
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(*run, 0);
  const auto entries = read_ico(test::read(output));
  ASSERT_EQ(entries.size(), std::size(GROUP_SIZES));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IcoEntry& e = entries[i];
    const int size = GROUP_SIZES[i];
    EXPECT_EQ(e.size, size);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bits, 32);
    ASSERT_TRUE(e.png.starts_with("\x89PNG\r\n\x1a\n")) << size;
    // Stored as 8-bit RGBA: colour type 6, depth 8.
    EXPECT_EQ(e.png[24], 8) << size;
    // Offset 25 comes after the 8-byte signature, the chunk's length and type, width and height (4
    // bytes each) and the depth byte at 24.
    EXPECT_EQ(e.png[25], 6) << size;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, e.png.data(), e.png.size())) << size;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(size));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(size));
    // The format must be set between the two read calls: it selects the layout of the output, and
    // PNG_IMAGE_SIZE on the next line depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << size;
    // Mismatches are counted and reported once, because the largest size alone has 65536 pixels.
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
        // Integer division picks the source pixel. For x = 5, size 16 reads column 5 * 64 / 16 =
        // 20, size 24 reads 13, and size 256 reads 1, which four neighbouring columns share.
        const Rgb want = icon_pixel(x * ICON_SIZE / size, y * ICON_SIZE / size);
        if (Rgb{p[0], p[1], p[2]} != want || p[3] != 255) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels differing at " << size << " px";
  }
}
#else
// The test program carries the same resources as the launcher's program file.
std::string resource(LPCWSTR name, LPCWSTR type) {
  // A null module means the running program's own file. The resource's memory belongs to that
  // module, so it is copied into a string and never freed here.
  HRSRC found = ::FindResourceW(nullptr, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  const void* data = ::LockResource(loaded);
  return std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found));
}

TEST(ProgramFile, IconGroupHoldsEverySizeAsPng) {
  const std::string group = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_GE(group.size(), 6u);
  ASSERT_EQ(le16(group, 4), std::size(GROUP_SIZES));
  // Entries in the resource take 14 bytes, not the 16 of an .ico file, because a 2-byte resource
  // id replaces the 4-byte file offset. Seven sizes make 6 + 14 * 7 = 104 bytes.
  ASSERT_EQ(group.size(), 6 + 14 * std::size(GROUP_SIZES));
  for (std::size_t i = 0; i < std::size(GROUP_SIZES); ++i) {
    const std::size_t at = 6 + 14 * i;
    const int size = GROUP_SIZES[i];
    // The mask turns 256 into 0, which is how the one-byte field stores it.
    EXPECT_EQ(static_cast<unsigned char>(group[at]), size & 0xFF);
    EXPECT_EQ(le16(group, at + 6), 32u);
    // The id at offset 12 leads to the image, which is a separate resource of type 3 (RT_ICON).
    const std::string image = resource(MAKEINTRESOURCEW(le16(group, at + 12)), MAKEINTRESOURCEW(3));
    ASSERT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n")) << size;
    EXPECT_EQ(image.size(), le32(group, at + 8));
    // IHDR: width and height big-endian, then depth 8 and colour type 6 (RGBA).
    EXPECT_EQ(static_cast<unsigned char>(image[18]) << 8 | static_cast<unsigned char>(image[19]), size);
    // The low two of the four bytes are enough: 256 is stored there as 0x01 0x00.
    EXPECT_EQ(static_cast<unsigned char>(image[22]) << 8 | static_cast<unsigned char>(image[23]), size);
    EXPECT_EQ(image[24], 8);
    EXPECT_EQ(image[25], 6);
  }
}

TEST(ProgramFile, VersionResourceNamesTheProgram) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(self, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(self, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each half packs two 16-bit numbers, the higher one first: 0x00000002 is 0 and 2, and
  // 0x00020000 is 2 and 0, which together make 0.2.2.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00020000u);
  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    // The block name gives the string table's language and character set: 0409 is US English and
    // 04B0 is Unicode. The lookup finds nothing if the resource is written under another pair.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // A missing entry yields a marker text, so the comparison fails readably instead of reading
    // through a null pointer.
    if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars))
      return std::string("<missing>");
    return platform::display_os(std::wstring(value));
  };
  EXPECT_EQ(text(L"FileVersion"), "0.2.2");
  EXPECT_EQ(text(L"ProductVersion"), "0.2.2");
  EXPECT_EQ(text(L"FileDescription"), "Grimholt Ascendra");
  EXPECT_EQ(text(L"ProductName"), "Grimholt Ascendra");
  EXPECT_EQ(text(L"OriginalFilename"), "ZORAscendra.exe");
  EXPECT_EQ(text(L"CompanyName"), SITE);
}
#endif

}  // namespace
}  // namespace zor
