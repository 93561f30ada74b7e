// Asset layer: loading and releasing 10,000 templates that share 50 dependency archives,
// against reading the same zip entries with libzip alone; instantiating 10,000 objects
// from one template, against building the same objects by hand. Prints the time ratios
// and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "host/assets/gc_prefab.h"
#include "tests/engine/archive_builder.h"
#include "tests/support/fake_services.h"

namespace {

namespace fs = std::filesystem;
// These sizes are also spelled out in the labels in main, which have to follow a change.
constexpr int kTemplates = 10000;
constexpr int kDependencies = 50;
// The offsets 0, 13 and 26 differ modulo 50, so a template never lists the same dependency twice.
constexpr int kDepsPerTemplate = 3;
constexpr int kInstances = 10000;

// One instance makes four objects, Unit, Body, Head and Hat, and one Camera. BM_HandBuiltObjects
// builds the same set in code, so a change here has to be made there too.
const char* kTemplateJson =
    R"({"name": "Unit", "components": [{"type": "Camera", "fields": {"depth": 1}}],
  "children": [{"name": "Body", "position": [0, 1, 0]}, {"name": "Head", "children": [{"name": "Hat"}]}]})";

struct Item {
  std::string name, kind, content;
};

// Writes an archive in the format the builder of tools/ makes, without running it 10,050 times.
void WriteArchive(const std::string& path, const std::vector<Item>& items) {
  // An item's place in the list becomes its entry name, so item 0 is stored as "assets/0". The
  // manifest and the zip entries must use the same numbering, and BM_LibzipReadSameEntries counts
  // on it as well.
  nlohmann::json assets = nlohmann::json::array();
  for (size_t i = 0; i < items.size(); ++i)
    assets.push_back({{"name", items[i].name},
                      {"kind", items[i].kind},
                      {"entry", "assets/" + std::to_string(i)},
                      {"size", items[i].content.size()}});
  std::string manifest =
      nlohmann::json{{"format", 1}, {"assets", assets}, {"scenes", nlohmann::json::array()}}.dump();
  std::vector<std::pair<std::string, std::string>> entries = {{"manifest.json", manifest}};
  for (size_t i = 0; i < items.size(); ++i)
    entries.emplace_back("assets/" + std::to_string(i), items[i].content);
  // The paths lie in subfolders such as units/ and shared/, which do not exist when the first
  // archive is written.
  fs::create_directories(fs::path(path).parent_path());
  gctest::WriteZip(path, entries);
}

std::string TemplatePath(int i) {
  return "units/u" + std::to_string(i) + ".prefab.ab";
}
std::string DependencyPath(int d) {
  return "shared/d" + std::to_string(d) + ".ab";
}

// The archive files, written once for the whole run.
struct Fixture {
  std::string root;
  Fixture() {
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer rather
    // than a literal.
    std::string tmpl = (fs::temp_directory_path() / "gchost-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    host::GCPrefab& p = host::GCPrefab::Instance();
    // Comes before the archives are written, since their places are asked from GetGfxABFilePath on
    // the same object that later loads them.
    p.SetGfxFolder(root + "/pub", root + "/pri");
    // Set before asset names are asked for, because private names carry the game logic and the
    // archives must hold the names that loading looks up.
    gctest::OfferFake<gctest::FakeClientRelease>().game_logic = "Game";
    for (int d = 0; d < kDependencies; ++d)
      WriteArchive(
          p.GetGfxABFilePath(DependencyPath(d)),
          {{"shared/d" + std::to_string(d) + "/tex.png", "texture", gctest::PngBytes(2, 2)},
           {"shared/d" + std::to_string(d) + "/notes.txt", "text", "x"}});
    for (int i = 0; i < kTemplates; ++i) {
      std::vector<std::string> deps;
      // Template 1 gets dependencies 7, 20 and 33. As 7 shares no factor with 50, the load is
      // even: 30,000 links over 50 archives make 600 templates for each.
      for (int k = 0; k < kDepsPerTemplate; ++k)
        deps.push_back(DependencyPath((i * 7 + k * 13) % kDependencies));
      // The dependency list is stored beside the template under the same name plus "@dep.bytes",
      // so both names are built from n.
      std::string n = host::PathWithoutExtension(TemplatePath(i));
      WriteArchive(p.GetGfxABFilePath(TemplatePath(i)),
                   {{p.GetAssetNameInAB(n), "prefab", kTemplateJson},
                    {p.GetAssetNameInAB(n + "@dep.bytes"), "text", gctest::PackStrings(deps)}});
    }
    // The template names its Camera by a string, so the component types are registered before a
    // prefab is loaded.
    engine::register_assets_components();
  }
  ~Fixture() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// A plain pointer lets main delete the fixture, and with it the files, at a chosen moment. It
// stays null when the chosen benchmarks need no archives.
Fixture* g_files = nullptr;
// Benchmarks call this before their timed loop, so writing the archives is not measured. It must
// not be called after main has deleted the fixture.
Fixture& Files() {
  if (!g_files) g_files = new Fixture;
  return *g_files;
}

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is the highest value of the
  // whole process and never falls, so a later benchmark also shows the peak of earlier ones.
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_HostLoadReleaseTemplates(benchmark::State& state) {
  Files();
  host::GCPrefab& p = host::GCPrefab::Instance();
  for (auto _ : state) {
    // Every template is loaded before the first is released, so all 10,000 are held together and
    // the shared archives stay in use throughout.
    for (int i = 0; i < kTemplates; ++i) benchmark::DoNotOptimize(p.LoadPrefab(TemplatePath(i)));
    for (int i = 0; i < kTemplates; ++i) p.DecPrefebRef(TemplatePath(i));
  }
  // Each load is paired with one release, so an entry left here means the counts do not balance.
  if (!p.gc_ab_dict.empty()) state.SkipWithError("archives left counted after release");
  state.SetItemsProcessed(state.iterations() * kTemplates);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_HostLoadReleaseTemplates)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same entries read with libzip alone: each template archive's manifest (parsed, and
// every entry it lists checked to be in the archive), template and dependency list, and every
// dependency archive's manifest and entries once.
void BM_LibzipReadSameEntries(benchmark::State& state) {
  Files();
  host::GCPrefab& p = host::GCPrefab::Instance();
  std::vector<char> buf(1 << 16);
  auto read_all = [&](const std::string& path, int entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return;
    // Entry 0 is the manifest and entry e is "assets/" followed by e - 1, so a count of 3 reads
    // the manifest and both items.
    for (int e = 0; e < entries; ++e) {
      std::string name = e == 0 ? "manifest.json" : "assets/" + std::to_string(e - 1);
      if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
        std::string text;
        // zip_fread gives 0 at the end and a negative number on an error; either ends the loop.
        for (zip_int64_t n; (n = zip_fread(f, buf.data(), buf.size())) > 0;)
          text.append(buf.data(), static_cast<size_t>(n));
        zip_fclose(f);
        if (e == 0) {
          nlohmann::json manifest = nlohmann::json::parse(text);
          for (const auto& a : manifest["assets"])
            if (zip_name_locate(z, a["entry"].get<std::string>().c_str(), 0) < 0)
              state.SkipWithError("an entry is missing");
        }
      }
    }
    // Closes the archive without writing, which suits one opened only for reading.
    zip_discard(z);
  };
  for (auto _ : state) {
    // Shared archives are read once per iteration and not once per template, making 10,050
    // archives in all.
    for (int d = 0; d < kDependencies; ++d) read_all(p.GetGfxABFilePath(DependencyPath(d)), 3);
    for (int i = 0; i < kTemplates; ++i) read_all(p.GetGfxABFilePath(TemplatePath(i)), 3);
  }
  // Items are templates, not archives, so the time per item can be set against the host's.
  state.SetItemsProcessed(state.iterations() * kTemplates);
}
BENCHMARK(BM_LibzipReadSameEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostInstantiate(benchmark::State& state) {
  Files();
  host::GCPrefab& p = host::GCPrefab::Instance();
  // This one reference is held over all iterations and given back after the loop, so loading is
  // not part of the measured time.
  auto* prefab = dynamic_cast<engine::Prefab*>(p.LoadPrefab(TemplatePath(0)));
  auto& sm = engine::SceneManager::Instance();
  for (auto _ : state) {
    // A new parent for each iteration lets one Destroy remove all the copies. That removal is
    // timed here and in the hand-built version alike.
    engine::GameObject* parent = sm.CreateGameObject("Units");
    for (int i = 0; i < kInstances; ++i) benchmark::DoNotOptimize(prefab->Instantiate(parent));
    sm.Destroy(parent);
    sm.FlushDestroyed();
  }
  p.DecPrefebRef(TemplatePath(0));
  state.SetItemsProcessed(state.iterations() * kInstances);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_HostInstantiate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same four objects and component made by hand, without a template.
void BM_HandBuiltObjects(benchmark::State& state) {
  auto& sm = engine::SceneManager::Instance();
  for (auto _ : state) {
    engine::GameObject* parent = sm.CreateGameObject("Units");
    for (int i = 0; i < kInstances; ++i) {
      engine::GameObject* u = sm.CreateGameObject("Unit(Clone)", parent);
      u->AddComponent<engine::Camera>()->depth = 1;
      sm.CreateGameObject("Body", u)->transform().SetLocalPosition({0, 1, 0});
      // The inner call makes Head first and passes it on as the parent of Hat.
      sm.CreateGameObject("Hat", sm.CreateGameObject("Head", u));
      benchmark::DoNotOptimize(u);
    }
    sm.Destroy(parent);
    sm.FlushDestroyed();
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_HandBuiltObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks are picked by name as text, so renaming a function means changing its string here
  // too.
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"load and release 10,000 templates over 50 shared archives (per template)",
        "BM_HostLoadReleaseTemplates", "BM_LibzipReadSameEntries",
        "libzip reading the same entries", 2.0},
       {"instantiate one template 10,000 times (per object)", "BM_HostInstantiate",
        "BM_HandBuiltObjects", "the same objects built by hand", gcbench::kNoGoal}});
  std::cout << "peak memory: " << PeakRssMb() << " MB\n";
  delete g_files;  // removes the archives
  return 0;
}
