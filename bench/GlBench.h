#pragma once
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"

namespace Bench {

// An invisible GL context and a renderer made in it, for the benchmarks that draw. The renderer is
// declared after the context so that it goes first, while its context is still there.
struct GlBench {
    std::unique_ptr<Engine::HiddenGlContext> context;
    Engine::GlRenderer renderer;

    // Makes both at `width`×`height`; false, with the benchmark skipped and the reason given, where
    // this machine cannot.
    bool Open(benchmark::State& state, int width, int height);
};

} // namespace Bench
