// The image and its load, against a DLL that does nothing with the same
// imports: each sample a fresh process (the library pins itself, so a load
// in this process would only count a reference).
#include <cstdio>
#include <string>

#include "rows.h"

namespace bench {
namespace {

long long FileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) ? static_cast<long long>(data.nFileSizeLow)
                                                                          : -1;
}

// LoadLibrary, the first calls and FreeLibrary of `dll` in a fresh process.
bool SampleLoad(const std::string& dll, const std::string& file, double times[3]) {
  PROCESS_INFORMATION p = StartSelf("--load \"" + dll + "\" \"" + file + "\"");
  WaitForSingleObject(p.hProcess, 30000);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
  FILE* in = std::fopen(file.c_str(), "r");
  if (in == nullptr) return false;
  const bool read = std::fscanf(in, "%lf %lf %lf", &times[0], &times[1], &times[2]) == 3;
  std::fclose(in);
  return read;
}

}  // namespace

void LoadRows(Bench& b) {
  std::printf("%-50s %lld bytes (reference %lld, EmptyDll.dll %lld)\n", "image size of Dravolin.dll as built",
              FileSize(b.ours.path()), FileSize(b.reference.path()), FileSize("EmptyDll.dll"));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + Unique("load") + ".txt";
  const char* const what[3] = {"LoadLibrary", "first call of each family", "FreeLibrary"};
  Samples samples[3];
  for (int batch = 0; batch < kBatches; ++batch) {
    double empty[3] = {}, ours[3] = {}, reference[3] = {};
    if (!SampleLoad("EmptyDll.dll", file, empty) || !SampleLoad(b.ours.path(), file, ours) ||
        !SampleLoad(b.reference.path(), file, reference))
      continue;
    for (int k = 0; k < 3; ++k) samples[k].Add(ours[k], reference[k], empty[k]);
  }
  DeleteFileA(file.c_str());
  for (int k = 0; k < 3; ++k)
    b.Print(what[k], k == 1 ? "4 calls + 4 open+map" : "the same, empty DLL", samples[k].Summary());
}

}  // namespace bench
