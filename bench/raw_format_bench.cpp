// Benchmarks of the RAW format: reading the largest mesh a file may hold
// (4998 vertices, one triangle a line), reading past a 10 MB line without
// separators (the reader must stay linear and keep only the item's start),
// writing the text of 1666 triangles, and reading and writing a large mesh of
// 1M triangles in memory, all through the program's one reader and one writer
// (the save hands the writer's pieces on). The writer is also timed with the
// straightforward float text. Items are bytes, so the rate reads as bytes per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "meshio/raw_format.h"
#include "reference/number_text_reference.h"
#include "support/raw_text.h"
#include "text/number_text.h"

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
  std::size_t sizeHint() const override { return text_.size(); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// 1666 triangles of seeded coordinates, as a RAW file holds them.
FullMesh seededMesh() {
  std::vector<Point3> corners(4998);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-10.0F, 10.0F);
  for (Point3& p : corners) p = {coordinate(random), coordinate(random), coordinate(random)};
  return cornerSoup(corners);
}

void readLargestMesh(benchmark::State& state) {
  const std::string text = rawMeshText(seededMesh());
  for (auto _ : state) {
    ViewSource source(text);
    const RawVerticesRead read = readRawVertices(source, 4998);
    benchmark::DoNotOptimize(read.centre);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readLargestMesh);

void readTenMegabyteLine(benchmark::State& state) {
  const std::string text = "1.5" + std::string(10 << 20, '7') + " 2 3\r\n";
  for (auto _ : state) {
    ViewSource source(text);
    const RawVerticesRead read = readRawVertices(source, 4998);
    benchmark::DoNotOptimize(read.failure);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readTenMegabyteLine);

void writeLargestMesh(benchmark::State& state) {
  const FullMesh mesh = seededMesh();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = rawMeshText(mesh);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeLargestMesh);

// The straightforward triangle lines: the float texts of the C library's exact expansion.
void writeLargestMeshStraightforward(benchmark::State& state) {
  const FullMesh mesh = seededMesh();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    for (std::size_t k = 0; k < mesh.positions.size(); ++k) {
      const Point3& p = mesh.positions[k];
      for (const float v : {p.x, p.y, p.z}) {
        text += formatFloatStraightforward(v);
        text += "  ";
      }
      if (k % 3 == 2) text.replace(text.size() - 1, 1, "\r\n");
    }
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeLargestMeshStraightforward);

// One million triangles of seeded coordinates over several magnitudes.
const std::vector<Point3>& largeMesh() {
  static const std::vector<Point3> corners = [] {
    std::vector<Point3> list(3'000'000);
    std::mt19937 random(12);
    std::uniform_real_distribution<float> coordinate(-1.0F, 1.0F);
    std::uniform_int_distribution<int> exponent(-4, 4);
    for (Point3& p : list) {
      auto value = [&] { return std::ldexp(coordinate(random), exponent(random)); };
      p = {value(), value(), value()};
    }
    return list;
  }();
  return corners;
}

void writeMillionTriangles(benchmark::State& state) {
  const FullMesh soup = cornerSoup(largeMesh());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = rawMeshText(soup);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeMillionTriangles)->Unit(benchmark::kMillisecond);

// As the save writes a large mesh: the writer's pieces handed on one by one.
void writeMillionTrianglesInPieces(benchmark::State& state) {
  const FullMesh soup = cornerSoup(largeMesh());
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    writeRawMesh(soup, [&bytes](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeMillionTrianglesInPieces)->Unit(benchmark::kMillisecond);

// The 1M-triangle text through the vertex-list reader: in pieces on all
// cores (the program's way) and item by item on one (the way before it).
void readMillionTriangles(benchmark::State& state, RawTextReading reading) {
  const std::string text = rawTrianglesText(largeMesh());
  for (auto _ : state) {
    ViewSource source(text);
    const RawVerticesRead read = readRawVertices(source, 3'000'000, reading);
    if (read.failure != RawReadFailure::None) state.SkipWithError("the large mesh does not read");
    benchmark::DoNotOptimize(read.centre);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(readMillionTriangles, pieces, RawTextReading::Pieces)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(readMillionTriangles, itemByItem, RawTextReading::ItemByItem)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
