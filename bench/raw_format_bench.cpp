// Benchmarks of the RAW format: reading the largest mesh a file may hold
// (4998 vertices, one triangle a line), reading past a 10 MB line without
// separators (the reader must stay linear and keep only the item's start),
// and writing the text of 1666 triangles. Items are bytes, so the rate reads
// as bytes per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>

#include "meshio/raw_format.h"

namespace {

// The characters of a text owned elsewhere, in pieces as a file would give them.
class ViewSource final : public CharSource {
 public:
  explicit ViewSource(std::string_view text) : text_(text) {}
  std::string_view readChunk() override {
    const std::string_view piece = text_.substr(position_, 65536);
    position_ += piece.size();
    return piece;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

Mesh seededMesh() {
  Mesh mesh{};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-10.0F, 10.0F);
  for (int k = 1; k <= maxFileVertices; ++k) {
    mesh[static_cast<std::size_t>(k)] = {coordinate(random), coordinate(random),
                                         coordinate(random)};
  }
  return mesh;
}

void readLargestMesh(benchmark::State& state) {
  const std::string text = rawFileText(seededMesh(), maxTriangles);
  for (auto _ : state) {
    ViewSource source(text);
    const RawMeshRead read = readRawMesh(source);
    benchmark::DoNotOptimize(read.centre);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readLargestMesh);

void readTenMegabyteLine(benchmark::State& state) {
  const std::string text = "1.5" + std::string(10 << 20, '7') + " 2 3\r\n";
  for (auto _ : state) {
    ViewSource source(text);
    const RawMeshRead read = readRawMesh(source);
    benchmark::DoNotOptimize(read.failure);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readTenMegabyteLine);

void writeLargestMesh(benchmark::State& state) {
  const Mesh mesh = seededMesh();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = rawFileText(mesh, maxTriangles);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeLargestMesh);

}  // namespace
