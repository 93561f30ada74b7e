/*
 * Collects timed spans in one flat list and turns them into a trace or a text summary.
 * Constructing a profiler makes it the active one, so the static Run calls go through it; RunChain
 * and RunStep then append spans, and each Frame keeps the index range that BeginFrame and EndFrame
 * marked out. Times are raw counter values until Stop rescales them in place, so the reports must
 * come after it. No lock guards this state, so recording belongs on one thread.
 */
#include "host/frame/frame_profiler.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

namespace {

// A native target's name from the symbol of its operation: a member target's operation is a
// function or tag named after the member ("...<&host::GCIO::UpdateIOCommand, ...>").
std::string NativeName(const void* object, const void* operation) {
  Dl_info info{};
  std::string name;
  // dladdr finds the symbol that covers an address. Without one the name stays empty and the two
  // pointers are printed instead.
  if (operation && dladdr(operation, &info) && info.dli_sname) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
    name = status == 0 && plain ? plain.get() : info.dli_sname;
    size_t member = name.find("<&");
    if (member != std::string::npos) {
      size_t end = name.find_first_of(",>", member);
      // Skips "<&" and stops at the comma or bracket: "<&host::GCIO::UpdateIOCommand, ...>" yields
      // "host::GCIO::UpdateIOCommand", which the loops below shorten to "GCIO.UpdateIOCommand".
      name = name.substr(member + 2, end - member - 2);
    } else {
      // Drops the parameters, then anything up to the last space: "void host::A::B(int)" becomes
      // "host::A::B" and in the end "A.B".
      name = name.substr(0, name.find('('));
      name = name.substr(name.rfind(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
    }
    for (size_t p; (p = name.find("host::")) != std::string::npos;) name.erase(p, 6);
    for (size_t p; (p = name.find("::")) != std::string::npos;) name.replace(p, 2, ".");
  }
  if (name.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "native target %p/%p", object, operation);
    name = buf;
  }
  return name;
}

double Ms(int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

}  // namespace

FrameProfiler::FrameProfiler() {
  // Step names get their ids up front, so RunStep needs just an array lookup.
  for (size_t i = 0; i < kStepCount; ++i) step_ids_[i] = Intern(kStepNames[i]);
  // Room for 65536 spans keeps the list from being reallocated inside timed code until that many
  // are recorded.
  spans_.reserve(1 << 16);
  // Both clocks are read together here and again in Stop; the two differences give the length of a
  // tick.
  ticks0_ = Now();
  ns0_ = SteadyNs();
  active_ = this;
}

FrameProfiler::~FrameProfiler() {
  Stop();
}

void FrameProfiler::Stop() {
  if (active_ == this) active_ = nullptr;
  // The held chains may hold script callables; drop them while the interpreter still runs.
  for (ChainNames& c : chains_) c.held = EmptyDelegate();
  if (stopped_) return;
  // The conversion below overwrites the recorded times, so a second pass would scale them twice.
  stopped_ = true;
  const int64_t ticks = Now() - ticks0_, ns = SteadyNs() - ns0_;
  // With 3,000,000 ticks over 1,000,000 ns a tick is a third of a nanosecond, and a span starting
  // 600 ticks after ticks0_ gets start 200. When either clock shows no progress, the ratio falls
  // back to 1.
  const double ns_per_tick =
      ticks > 0 && ns > 0 ? static_cast<double>(ns) / static_cast<double>(ticks) : 1.0;
  auto at = [&](int64_t t) {
    return static_cast<int64_t>(static_cast<double>(t - ticks0_) * ns_per_tick);
  };
  auto span = [&](int64_t d) { return static_cast<int64_t>(static_cast<double>(d) * ns_per_tick); };
  for (Span& s : spans_) {
    s.start_ns = at(s.start_ns);
    s.dur_ns = span(s.dur_ns);
  }
  for (Frame& f : frames_) {
    f.start_ns = at(f.start_ns);
    f.dur_ns = span(f.dur_ns);
  }
  // The reports subtract origin_ from converted starts, so it must move to the same scale. A
  // negative value means no frame was begun.
  if (origin_ >= 0) origin_ = at(origin_);
}

int32_t FrameProfiler::Intern(const std::string& name) {
  // An id is the name's index in names_, so the size is taken before the push. Targets with equal
  // names share an id, and Summary adds their costs together.
  auto [it, added] = name_ids_.emplace(name, static_cast<int32_t>(names_.size()));
  if (added) names_.push_back(name);
  return it->second;
}

int32_t FrameProfiler::NameOf(const Target& t) {
  // The object is part of the key because one operation can serve several objects.
  auto key = std::make_pair(t.object, t.operation);
  auto it = target_ids_.find(key);
  if (it != target_ids_.end()) return it->second;
  std::string name;
  if (t.script) {
    if (ScriptRuntime* scripts = HostModules::Instance().Find<ScriptRuntime>())
      name = scripts->CallableName(*t.script);
    if (name.empty()) name = "script callable";
  } else {
    name = NativeName(t.object, t.operation);
  }
  int32_t id = Intern(name);
  target_ids_.emplace(key, id);
  return id;
}

const std::vector<int32_t>& FrameProfiler::NamesOf(Chain chain, const EmptyDelegate& d) {
  ChainNames& c = chains_[static_cast<size_t>(chain)];
  // An unchanged chain costs one address comparison; a changed one has all its ids looked up
  // again. The returned reference holds the new ids only until the chain changes again.
  if (&c.held.targets() != &d.targets()) {
    c.held = d;
    c.ids.clear();
    for (const Target& t : d.targets()) c.ids.push_back(NameOf(t));
  }
  return c.ids;
}

void FrameProfiler::Record(int32_t name, Kind kind, int64_t start, int64_t end) {
  spans_.push_back({name, kind, start, end - start});
}

void FrameProfiler::RunChain(Chain chain, const EmptyDelegate& d) {
  // The same walk as the delegate's own call: a snapshot, and one hold of the interpreter
  // lock for each run of script targets.
  EmptyDelegate snap = d;
  const std::vector<int32_t>& ids = NamesOf(chain, snap);
  const Kind kind = chain == Chain::kPerFrame ? Kind::kPerFrame : Kind::kPerSecond;
  ScriptCallScope* scope = ScriptCallScope::Current().load(std::memory_order_acquire);
  bool held = false;
  // Gives the lock back when a target throws as well as at the normal end. held is a reference, so
  // the destructor sees its latest value.
  struct Release {
    ScriptCallScope* scope;
    bool& held;
    ~Release() {
      if (held) scope->Leave();
    }
  } release{scope, held};
  const auto& targets = snap.targets();
  int64_t start = Now();
  for (size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    bool want = scope && t.script != nullptr;
    // The lock changes hands only where the kind of target changes: for native, script, script,
    // native it is entered before the second and left before the fourth. If Enter returns false,
    // held stays false, so no Leave follows and the next script target tries again.
    if (want != held) {
      if (want) {
        held = scope->Enter();
      } else {
        scope->Leave();
        held = false;
      }
    }
    try {
      t.call();
    } catch (...) {
      // The throwing target still gets its span; the targets after it do not run.
      Record(ids[i], kind, start, Now());
      throw;
    }
    int64_t end = Now();
    Record(ids[i], kind, start, end);
    // One clock read ends this span and starts the next, so time spent switching the lock counts
    // toward the target that follows.
    start = end;
  }
}

void FrameProfiler::Run(Step step) {
  if (FrameProfiler* p = active_) [[unlikely]]
    p->RunStep(step);
  else
    HostModules::Instance().RunStep(step);
}

void FrameProfiler::RunStep(Step step) {
  int32_t name = step_ids_[static_cast<size_t>(step)];
  int64_t start = Now();
  try {
    HostModules::Instance().RunStep(step);
  } catch (...) {
    Record(name, Kind::kStep, start, Now());
    throw;
  }
  Record(name, Kind::kStep, start, Now());
}

void FrameProfiler::BeginFrame() {
  frame_start_ = Now();
  if (origin_ < 0) origin_ = frame_start_;
  // Both span indexes start at the current size, so a frame that is never ended covers no spans.
  frames_.push_back({0, frame_start_, 0, spans_.size(), spans_.size()});
}

void FrameProfiler::EndFrame(int32_t frame) {
  if (frames_.empty() || frame_start_ < 0) return;
  Frame& f = frames_.back();
  f.number = frame;
  f.dur_ns = Now() - f.start_ns;
  f.end_span = spans_.size();
  // Marks the frame as closed; another EndFrame without a BeginFrame then returns early and leaves
  // its figures alone.
  frame_start_ = -1;
}

bool FrameProfiler::WriteTrace(const std::string& path, std::string* error) const {
  static const char* const kKinds[] = {"per-frame", "per-second", "step"};
  nlohmann::json events = nlohmann::json::array();
  // Trace timestamps are microseconds counted from the first frame: 1,500,000 ns after origin_
  // gives 1500.
  auto us = [this](int64_t ns) { return static_cast<double>(ns - origin_) / 1e3; };
  for (const Frame& f : frames_) {
    // Number and duration are still zero in a frame that never reached EndFrame.
    if (f.dur_ns == 0 && f.number == 0) continue;
    // A frame and its spans share one pid and tid, so a trace viewer nests them by their times.
    events.push_back({{"name", "frame " + std::to_string(f.number)},
                      {"cat", "frame"},
                      {"ph", "X"},
                      {"pid", 1},
                      {"tid", 1},
                      {"ts", us(f.start_ns)},
                      {"dur", static_cast<double>(f.dur_ns) / 1e3},
                      {"args",
                       {{"frame", f.number},
                        {"budget_ms", Ms(kBudgetNs)},
                        {"over_budget", f.dur_ns > kBudgetNs}}}});
    // Spans recorded between frames lie in no frame's range and so appear in neither report.
    for (size_t i = f.first_span; i < f.end_span; ++i) {
      const Span& s = spans_[i];
      events.push_back({{"name", names_[static_cast<size_t>(s.name)]},
                        {"cat", kKinds[static_cast<size_t>(s.kind)]},
                        {"ph", "X"},
                        {"pid", 1},
                        {"tid", 1},
                        {"ts", us(s.start_ns)},
                        {"dur", static_cast<double>(s.dur_ns) / 1e3},
                        {"args", {{"frame", f.number}}}});
    }
  }
  nlohmann::json trace = {{"traceEvents", std::move(events)}, {"displayTimeUnit", "ms"}};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << trace.dump() << "\n";
  // Flushing before the test brings out buffered write failures; the same test also catches a
  // failed open.
  out.flush();
  if (!out) {
    if (error) *error = "cannot write the profile '" + path + "'";
    return false;
  }
  return true;
}

std::string FrameProfiler::Summary() const {
  struct Cost {
    int64_t total = 0, longest = 0;
    int64_t calls = 0;
    int32_t longest_frame = 0;
  };
  std::vector<Cost> costs(names_.size());
  std::vector<const Frame*> over;
  int64_t all = 0;
  for (const Frame& f : frames_) {
    all += f.dur_ns;
    if (f.dur_ns > kBudgetNs) over.push_back(&f);
    for (size_t i = f.first_span; i < f.end_span; ++i) {
      const Span& s = spans_[i];
      Cost& c = costs[static_cast<size_t>(s.name)];
      c.total += s.dur_ns;
      ++c.calls;
      // The strict comparison keeps the earliest frame when several calls are equally long.
      if (s.dur_ns > c.longest) {
        c.longest = s.dur_ns;
        c.longest_frame = f.number;
      }
    }
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < costs.size(); ++i)
    if (costs[i].calls) order.push_back(i);
  // Equal totals keep id order, so the name interned first is listed first.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return costs[a].total > costs[b].total; });
  if (order.size() > 10) order.resize(10);

  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "profile: %zu frames, %.1f ms in all\n", frames_.size(),
                Ms(all));
  out += line;
  out += "profile: the costliest subscribers (total, calls, longest call):\n";
  for (size_t i : order) {
    const Cost& c = costs[i];
    std::snprintf(line, sizeof line, "  %-48s %9.3f ms %7lld calls  longest %.3f ms in frame %d\n",
                  names_[i].c_str(), Ms(c.total), static_cast<long long>(c.calls), Ms(c.longest),
                  c.longest_frame);
    out += line;
  }
  std::snprintf(line, sizeof line, "profile: frames over the %.0f ms budget: %zu\n", Ms(kBudgetNs),
                over.size());
  out += line;
  for (const Frame* f : over) {
    // The frame's cost: the subscriber or step that took most of it.
    std::unordered_map<int32_t, int64_t> in_frame;
    int64_t timed = 0;
    for (size_t i = f->first_span; i < f->end_span; ++i) {
      // Several calls under one name within the frame are added up before the largest is picked.
      in_frame[spans_[i].name] += spans_[i].dur_ns;
      timed += spans_[i].dur_ns;
    }
    // Equal costs go to the lower id, so the answer does not depend on the hash map's order.
    auto top = std::max_element(in_frame.begin(), in_frame.end(), [](const auto& a, const auto& b) {
      return a.second < b.second || (a.second == b.second && a.first > b.first);
    });
    // In a 30 ms frame with 16 ms timed, 14 ms are untimed; a top name of 12 ms loses to that, and
    // the frame is reported as spent outside. With 20 ms timed, 10 ms remain and the top name is
    // printed.
    if (top == in_frame.end() || top->second < f->dur_ns - timed) {
      // The engine's own work or an untimed hook (the start-up chain of the first frame).
      std::snprintf(line, sizeof line,
                    "  frame %d: %.3f ms, most outside the timed subscribers (%.3f ms)\n",
                    f->number, Ms(f->dur_ns), Ms(f->dur_ns - timed));
    } else {
      std::snprintf(line, sizeof line, "  frame %d: %.3f ms, most in %s (%.3f ms)\n", f->number,
                    Ms(f->dur_ns), names_[static_cast<size_t>(top->first)].c_str(),
                    Ms(top->second));
    }
    out += line;
  }
  return out;
}

}  // namespace host
