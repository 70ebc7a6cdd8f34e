// The artefacts carry their version: a VERSIONINFO resource that the
// library's own reader reads back, and the image version in the PE header.
#include <cstring>
#include <string>

#include "dravolin/version.h"
#include "harness.h"
#include "manager/version_info.h"
#include "platform/win32/win32_platform.h"

namespace wine_test {
namespace {

TEST(Sdk, EveryBinaryCarriesTheProjectVersion) {
  dravolin::win32::Files files;
  for (const char* name : {"Dravolin.dll", "dravolinctl.exe", "NorvikMng.exe"}) {
    const std::string path = BuildDirectory() + "\\" + name;
    DWORD handle = 0;
    EXPECT_GT(GetFileVersionInfoSizeA(path.c_str(), &handle), 0U) << name;
    dravolin::CFileVersionInfo info(files);
    ASSERT_TRUE(info.LoadFromFile(path.c_str())) << name;
    EXPECT_EQ(info.GetProductVersion(), DRAVOLIN_VERSION_STRING) << name;
    EXPECT_EQ(info.Get(dravolin::VersionString::kFileVersion), DRAVOLIN_VERSION_STRING) << name;
    EXPECT_EQ(info.Get(dravolin::VersionString::kProductName), "Dravolin") << name;
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, info.FixedInfo(), sizeof fixed);
    EXPECT_EQ(HIWORD(fixed.dwProductVersionMS), DRAVOLIN_VERSION_MAJOR) << name;
    EXPECT_EQ(LOWORD(fixed.dwProductVersionMS), DRAVOLIN_VERSION_MINOR) << name;
    EXPECT_EQ(HIWORD(fixed.dwProductVersionLS), DRAVOLIN_VERSION_PATCH) << name;
  }
  // The image version of the DLL's PE header.
  HMODULE dll = LoadLibraryA("Dravolin.dll");
  ASSERT_NE(dll, nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(dll);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(dll) + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.MajorImageVersion, DRAVOLIN_VERSION_MAJOR);
  EXPECT_EQ(nt->OptionalHeader.MinorImageVersion, DRAVOLIN_VERSION_MINOR);
}

}  // namespace
}  // namespace wine_test
