// vrxctl list prints the list the loader makes of the same file, without a
// line or a module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/catalogue/text_table.h"
#include "loader/output/parameter_list.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/loader/output/delivered_set.h"

namespace vrx {
namespace {

using VrxctlList = test::VrxctlFixture;

TEST_F(VrxctlList, PrintsTheListTheLoaderMakesOfTheFile) {
  catalogue::TextTable texts;
  ASSERT_NO_FATAL_FAILURE(test::LoadEnglishTexts(texts, dir.Path()));
  std::string before;
  ASSERT_NO_FATAL_FAILURE(test::WriteDeliveredSet(texts, dir / "p.dat", before));
  output::ParameterListResult r;
  ASSERT_NO_FATAL_FAILURE(test::ListOfFile(texts, dir / "p.dat", r));

  std::vector<std::string> out;
  std::string errors;
  EXPECT_EQ(Run("--classification 0 list '" + dir / "p.dat" + "' --kind 1 --comment 'user comment'",
                out, errors),
            0)
      << errors;
  std::string printed;
  for (const std::string& l : out) printed += l + "\n";
  EXPECT_EQ(printed, r.text);
}

}  // namespace
}  // namespace vrx
