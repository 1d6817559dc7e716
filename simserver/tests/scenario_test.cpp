#include "scenario.h"

#include <gtest/gtest.h>

TEST(Scenario, EmptyHasOnePrinter) {
  const simserver::Scenario scenario = simserver::parseScenario("{}", "x");
  ASSERT_EQ(scenario.printers.size(), 1u);
}
