// The dispatcher table: the bridge's own rows, then the rows the folders above declared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/host_modules.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_delegate.h"

namespace gctest {
namespace {

// Folders' rows follow the bridge's own, in folder order (the layer order of the list), each
// folder's in the order it declared them; a folder's adder counts once.
constexpr host::RowAdder EarlyRows = [](host::script::DispatcherTable& t) {
  t.Register<host::GCEmptyDispatcher>("EarlyKind", "GCEmptyDispatcher");
  t.Register<host::GCEmptyDispatcher>("EarlySecondKind", "GCEmptyDispatcher");
};
constexpr host::RowAdder LateRows = [](host::script::DispatcherTable& t) {
  t.Register<host::GCEmptyDispatcher>("LateKind", "GCEmptyDispatcher");
};

TEST(DelegateRows, FolderRowsFollowTheBridgeRowsInFolderOrder) {
  auto& m = host::HostModules::Instance();
  m.Add("early", [](host::HostModules& f) {
    f.AddDispatcherRows(EarlyRows);
    f.AddDispatcherRows(EarlyRows);
  });
  m.Add("late", [](host::HostModules& f) { f.AddDispatcherRows(LateRows); });
  host::GCDelegate::Instance().RegDelegateForPython();
  std::vector<std::string> kinds;
  for (const auto& row : host::script::DispatcherTable::Instance().rows())
    kinds.push_back(row.kind);
  ASSERT_EQ(kinds.size(), 14u);
  EXPECT_EQ(kinds[10], "IntVector3Delegate");
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 11, kinds.end()),
            (std::vector<std::string>{"EarlyKind", "EarlySecondKind", "LateKind"}));
}

}  // namespace
}  // namespace gctest
