/*
 * Opens in two steps, context then renderer, as GL calls need a context; the first to fail passes
 * its own error to the benchmark.
 */
#include "bench/GlBench.h"

#include <string>

namespace Bench {

bool GlBench::Open(benchmark::State& state, int width, int height) {
    std::string why;
    context = Engine::HiddenGlContext::Create(width, height, &why);
    if (!context) {
        state.SkipWithError(("no GL 3.3 context: " + why).c_str());
        return false;
    }
    if (!renderer.Initialize()) {
        state.SkipWithError(renderer.lastError().c_str());
        return false;
    }
    return true;
}

} // namespace Bench
