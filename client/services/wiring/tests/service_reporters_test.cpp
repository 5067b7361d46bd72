#include <gtest/gtest.h>

#include "client/services/analytics_manager.h"
#include "client/services/wiring/service_reporters.h"

namespace ht::test {
namespace {

TEST(ServiceReportersTest, PositionsAreRoundedToTheMapCellTiesToEven) {
  const struct {
    double value;
    int32_t cell;
  } cases[] = {{10.5, 10}, {0.5, 0}, {-2.5, -2}, {1.5, 2}, {-1.5, -2}, {2.49, 2}, {-0.4, 0}, {-0.6, -1}, {7, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundToCell(static_cast<int64_t>(c.value * 65536)), c.cell) << c.value;
}

}  // namespace
}  // namespace ht::test
