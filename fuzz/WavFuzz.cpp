// WAV sounds: the input is read as a sound file's bytes. The reader's only way to refuse one is a
// std::runtime_error naming it; anything else (a read out of bounds, a huge allocation) is a crash.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Engine::WavFile::Parse({data, size}, "Fuzz.wav");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find("Fuzz.wav") == std::string::npos) std::abort();
    }
    return 0;
}
