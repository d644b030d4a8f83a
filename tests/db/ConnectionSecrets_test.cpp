#include "db/ConnectionSecrets.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

constexpr const char* kSecret = "Hunter2xyz";

TEST(ConnectionSecrets, RedactionLeavesNoPasswordInAnyForm) {
  const struct {
    std::string text;
    std::string kept;  // a part that stays readable, if any
  } cases[] = {
      {"postgresql://quarn:Hunter2xyz@lab/quarn", "postgresql://quarn:...@lab/quarn"},
      {"POSTGRES://quarn:Hunter2xyz@lab:5433/quarn?sslmode=require", "sslmode=require"},
      {"postgresql://lab/quarn?password=Hunter2xyz&sslmode=verify-full", "sslmode=verify-full"},
      {"postgresql://lab/quarn?PassWord=Hunter2xyz", "postgresql://lab/quarn?"},
      {"postgresql://lab/quarn?pass%77ord=Hunter2xyz", "lab/quarn"},
      {"postgresql://lab/quarn?%70%61ssword=Hunter2xyz", "lab/quarn"},
      {"host=lab dbname=quarn password=Hunter2xyz", "host=lab dbname=quarn"},
      {"host=lab PASSWORD = 'Hunter2xyz' user=ws", "user=ws"},
      {"host=lab password='Hunter2xyz with \\' quote' user=ws", "user=ws"},
      {"host=lab dbname='host=lab password=Hunter2xyz'", "host=lab dbname="},
      {"host=lab dbname='postgresql://u:Hunter2xyz@lab/q'", "host=lab"},
      {"postgresql://lab/host%3Dlab%20password%3DHunter2xyz", "postgresql://lab/"},
      {"postgresql://lab/q?dbname=host%3Dlab%20password%3DHunter2xyz", "postgresql://lab/q?"},
      {"host=lab password='Hunter2xyz", ""},  // unbalanced quote: nothing of it shown
      {"password Hunter2xyz", ""},
  };
  for (const auto& c : cases) {
    const std::string shown = redactConnectionString(c.text);
    EXPECT_EQ(shown.find(kSecret), std::string::npos) << c.text << " -> " << shown;
    EXPECT_NE(shown.find(c.kept), std::string::npos) << c.text << " -> " << shown;
  }
}

TEST(ConnectionSecrets, StringsWithoutPasswordAreShownAsWritten) {
  for (const char* text :
       {"postgresql://quarn@lab/quarn?sslmode=verify-full", "host=lab dbname=quarn user=ws",
        "postgresql://lab:5432/quarn", "lab.conf"}) {
    EXPECT_EQ(redactConnectionString(text), text);
  }
}

TEST(ConnectionSecrets, NestedConnectionStringInDbnameIsTold) {
  const struct {
    const char* dbname;
    bool nested;
  } cases[] = {
      {"quarn", false},
      {"quarn_2024-03", false},
      {"host=lab password=x", true},
      {"postgresql://lab/quarn", true},
      {" POSTGRES://lab/quarn", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isNestedConnectionString(c.dbname), c.nested) << c.dbname;
}

}  // namespace
}  // namespace quarn
