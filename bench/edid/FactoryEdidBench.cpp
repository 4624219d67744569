// Generating the product's 95 factory EDIDs, as the EDID management does at
// every start, and the summary texts of all of them, as the /EDID/F nodes
// show them; against two anchors measured in the same run: copying the 95
// finished images, and one image's header and checksum test.
//
//   build/bench/bench_edid [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "edid/EdidFeatureList.h"
#include "edid/EdidHeaderGenerator.h"
#include "edid/FactoryEdidGenerator.h"

#include <cstring>
#include <vector>

namespace {

const unsigned char kBxr[] = {'B', 'X', 'R'};

std::vector<unsigned char> generateAll()
{
    std::vector<unsigned char> images(zarnFactoryEdidCount * Edid::kSize);
    const FactoryEdidGenerator generator(kBxr, true);
    for (unsigned i = 0; i < zarnFactoryEdidCount; ++i) {
        Edid edid(images.data() + i * Edid::kSize);
        generator.getFactoryEdid(&edid, zarnFactoryEdidTable[i]);
    }
    return images;
}

void BM_GenerateAllFactoryEdids(benchmark::State& state)
{
    std::vector<unsigned char> images(zarnFactoryEdidCount * Edid::kSize);
    for (auto _ : state) {
        const FactoryEdidGenerator generator(kBxr, true);
        for (unsigned i = 0; i < zarnFactoryEdidCount; ++i) {
            Edid edid(images.data() + i * Edid::kSize);
            generator.getFactoryEdid(&edid, zarnFactoryEdidTable[i]);
        }
        benchmark::DoNotOptimize(images.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * zarnFactoryEdidCount);
}
BENCHMARK(BM_GenerateAllFactoryEdids);

void BM_SummariesOfAllFactoryEdids(benchmark::State& state)
{
    std::vector<unsigned char> images = generateAll();
    unsigned char text[256];
    char info[256];
    for (auto _ : state) {
        for (unsigned i = 0; i < zarnFactoryEdidCount; ++i) {
            const Edid edid(images.data() + i * Edid::kSize);
            EdidHeaderGenerator::getManufacturer(edid, text);
            EdidHeaderGenerator::getResolutionStr(edid, text);
            EdidHeaderGenerator::getAudioStr(edid, text);
            EdidHeaderGenerator::getMonitorName(edid, text);
            EdidFeatureList::generate(edid, info, sizeof(info));
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetItemsProcessed(state.iterations() * zarnFactoryEdidCount);
}
BENCHMARK(BM_SummariesOfAllFactoryEdids);

// Anchor: the same 95 images copied from finished ones.
void BM_AnchorCopyAllImages(benchmark::State& state)
{
    const std::vector<unsigned char> source = generateAll();
    std::vector<unsigned char> images(source.size());
    for (auto _ : state) {
        std::memcpy(images.data(), source.data(), source.size());
        benchmark::DoNotOptimize(images.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * zarnFactoryEdidCount);
}
BENCHMARK(BM_AnchorCopyAllImages);

// Anchor: header and checksum test of one image with a CEA block.
void BM_AnchorChecksumOneImage(benchmark::State& state)
{
    std::vector<unsigned char> images = generateAll();
    const Edid edid(images.data() + 43 * Edid::kSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(edid.isHeaderAndChecksumValid());
    }
}
BENCHMARK(BM_AnchorChecksumOneImage);

}  // namespace

BENCHMARK_MAIN();
