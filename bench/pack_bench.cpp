// The pack format against msgpack-c on the same message tree (nested dictionaries and lists
// of ints and short strings): encode and decode throughput, and the time ratio printed.
#define MSGPACK_NO_BOOST
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <msgpack.hpp>
#include <string>

#include "bench/ratio_report.h"
#include "host/script/gc_pack.h"

namespace {

using host::GCPack;
using host::PackDict;
using host::PackList;
using host::PackValue;

// A world-map refresh as the game server might send it: 300 tiles, a name table.
PackValue Message() {
  PackList tiles;
  // Values vary in sign and size so that integers of several widths get encoded: tile 21 has flags
  // 21, -21 and 2, and the shift reaches 524,288 at tile 19.
  for (int i = 0; i < 300; ++i) {
    tiles.push_back(PackDict{{"x", i % 40},
                             {"y", i / 40},
                             {"kind", (i * 7) % 13},
                             {"owner", "player" + std::to_string(i % 17)},
                             {"lv", i % 30},
                             {"flags", PackList{i, -i, 1 << (i % 20)}}});
  }
  // 17 entries match the i % 17 above, so every tile's owner has a name here.
  PackDict names;
  for (int i = 0; i < 17; ++i)
    names.emplace_back("player" + std::to_string(i), "Name " + std::to_string(i));
  return PackDict{
      {"cmd", 1203}, {"seq", 77}, {"tiles", std::move(tiles)}, {"names", std::move(names)}};
}

// Built once and shared by both encoders, so the timed loops do not include making the tree.
const PackValue& Tree() {
  static const PackValue* t = new PackValue(Message());
  return *t;
}

// Walks the tree recursively and writes each value as the type it holds. Every list or dictionary
// starts with its element count, so exactly that many elements must follow.
void MsgpackWrite(msgpack::packer<msgpack::sbuffer>& pk, const PackValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          pk.pack_nil();
        } else if constexpr (std::is_same_v<T, PackList>) {
          pk.pack_array(static_cast<uint32_t>(x.size()));
          for (const PackValue& e : x) MsgpackWrite(pk, e);
        } else if constexpr (std::is_same_v<T, PackDict>) {
          pk.pack_map(static_cast<uint32_t>(x.size()));
          // Each key is written directly before its value, the order a msgpack map requires.
          for (const auto& [k, e] : x) {
            MsgpackWrite(pk, k);
            MsgpackWrite(pk, e);
          }
        } else {
          pk.pack(x);
        }
      },
      v.v);
}

// Encodes the tree outside the timed loops, to supply the decoders' input and the message size.
std::vector<uint8_t> HostBytes() {
  return GCPack().PackObj(Tree()).PackedBytes();
}
msgpack::sbuffer MsgpackBytes() {
  msgpack::sbuffer buf;
  msgpack::packer<msgpack::sbuffer> pk(buf);
  MsgpackWrite(pk, Tree());
  return buf;
}

// A fresh GCPack per iteration, so its construction and buffer growth are part of the cost; the
// msgpack side likewise starts from an empty buffer.
void BM_HostPackEncode(benchmark::State& state) {
  size_t n = HostBytes().size();
  for (auto _ : state) {
    GCPack p;
    p.PackObj(Tree());
    benchmark::DoNotOptimize(p.GetByteArray()->GetBytes()->data());
  }
  // Each format counts its own encoded size, so bytes per second differ in meaning between the
  // two; time per message is the fair comparison.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_HostPackEncode);

void BM_MsgpackEncode(benchmark::State& state) {
  size_t n = MsgpackBytes().size();
  for (auto _ : state) {
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> pk(buf);
    MsgpackWrite(pk, Tree());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MsgpackEncode);

void BM_HostPackDecode(benchmark::State& state) {
  // Prepared once; every iteration decodes the same bytes.
  auto bytes = std::make_shared<std::vector<uint8_t>>(HostBytes());
  for (auto _ : state) {
    GCPack p;
    p.Unpack(bytes);
    // The value tree is also destroyed inside the loop, so freeing it is timed as well.
    PackValue v = p.UnpackObj();
    benchmark::DoNotOptimize(v.v.index());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_HostPackDecode);

// The event decoding the script bridge uses, with a visitor that builds nothing.
class CountingVisitor final : public host::PackVisitor {
 public:
  // Each value feeds into n, through its low bit, its length or a plain count, and the benchmark
  // passes n to DoNotOptimize so that the decoding cannot be dropped.
  void OnNull() override { ++n; }
  void OnBool(bool) override { ++n; }
  // The cast makes the bit test well defined for negative numbers too: -3 adds 1, -4 adds 0.
  void OnInt32(int32_t i) override { n += static_cast<size_t>(i) & 1; }
  void OnInt64(int64_t) override { ++n; }
  void OnString(std::string_view s) override { n += s.size(); }
  void OnListBegin(uint32_t) override { ++n; }
  void OnDictBegin(uint32_t) override { ++n; }
  void OnEnd() override {}
  size_t n = 0;
};

// Decodes the same bytes as BM_HostPackDecode, so the difference between the two is mostly the
// cost of building and freeing the tree.
void BM_HostPackDecodeEvents(benchmark::State& state) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(HostBytes());
  for (auto _ : state) {
    GCPack p;
    p.Unpack(bytes);
    CountingVisitor v;
    p.UnpackObj(v);
    benchmark::DoNotOptimize(v.n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_HostPackDecodeEvents);

void BM_MsgpackDecode(benchmark::State& state) {
  msgpack::sbuffer buf = MsgpackBytes();
  for (auto _ : state) {
    // The handle owns the memory of the unpacked objects and frees it at the end of each
    // iteration, as the host's tree is freed in its loop.
    msgpack::object_handle oh = msgpack::unpack(buf.data(), buf.size());
    benchmark::DoNotOptimize(oh.get().type);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_MsgpackDecode);

// Keeps each benchmark's time per message for the ratios.
}  // namespace

// Both decode rows use the same msgpack baseline, which builds an object tree; the event row
// builds none and has no goal for that reason.
int main(int argc, char** argv) {
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"pack encode in C++ (per message)", "BM_HostPackEncode", "BM_MsgpackEncode",
        "msgpack-c on the same tree", 0.8},
       {"pack decode into a value tree", "BM_HostPackDecode", "BM_MsgpackDecode",
        "msgpack-c unpack (object tree)", 1.5},
       {"pack decode as events (no tree)", "BM_HostPackDecodeEvents", "BM_MsgpackDecode",
        "msgpack-c unpack (object tree)", gcbench::kNoGoal}});
  // Encodes once more after the run to print both sizes, which puts the time ratios in proportion.
  std::cout << "message: pack " << HostBytes().size() << " bytes, msgpack " << MsgpackBytes().size()
            << " bytes\n";
  return 0;
}
