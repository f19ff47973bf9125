// The broker password kept apart: in a file only its owner reads, refused
// when others could; forgotten when emptied.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "broker_passwords.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

TEST(BrokerPasswordsTest, KeptOnlyWhereItsOwnerAloneReadsItAndForgottenWhenEmptied) {
  testing::TempFolder home;
  const BrokerPasswords passwords(home / "config/kolvane");
  const std::string key = BrokerPasswords::KeyOf("bench3", "broker", 8883);
  EXPECT_FALSE(passwords.Read(key));
  ASSERT_TRUE(passwords.Write(key, std::string("s\te\ncr\0t", 8)));
  ASSERT_TRUE(passwords.Write(BrokerPasswords::KeyOf("other", "broker", 8883), "x"));
  EXPECT_EQ(passwords.Read(key), std::string("s\te\ncr\0t", 8));

  struct stat st {};
  ASSERT_EQ(stat((home / "config/kolvane/broker-passwords").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((home / "config/kolvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(testing::TempFolder::Read(home / "config/kolvane/broker-passwords").find("secret"), std::string::npos);

  ASSERT_TRUE(passwords.Write(key, ""));
  EXPECT_FALSE(passwords.Read(key));
  EXPECT_EQ(passwords.Read(BrokerPasswords::KeyOf("other", "broker", 8883)), "x");
}

TEST(BrokerPasswordsTest, AFileOthersCouldReadIsNotUsedAndSaidSo) {
  testing::TempFolder home;
  const BrokerPasswords passwords(home.path());
  chmod(home.path().c_str(), 0700);
  const std::string key = BrokerPasswords::KeyOf("bench3", "broker", 8883);
  ASSERT_TRUE(passwords.Write(key, "secret"));
  chmod((home / "broker-passwords").c_str(), 0644);
  wxString problem;
  EXPECT_FALSE(passwords.Read(key, &problem));
  EXPECT_NE(problem.find("others could read it"), wxString::npos) << problem;
  EXPECT_FALSE(passwords.Write(key, "new", &problem)) << "nor written over";
}

}  // namespace
}  // namespace kolvane
