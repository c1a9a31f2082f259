// settingsFuzz.cpp: libFuzzer target of the settings file: any bytes read, written and read again the same.
#include "fuzz/fuzzSupport.h"
#include "model/settingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Settings s = parseSettings(asBytes(data, size));
    const std::vector<std::byte> written = settingsBytes(s);
    const Settings again = parseSettings(written);
    fuzzCheck(again.showStatusBar == s.showStatusBar && again.sound == s.sound && again.otherLines == s.otherLines,
              "the settings written do not read back the same");
    fuzzCheck(settingsBytes(again) == written, "writing the settings again changes the file");
    return 0;
}
