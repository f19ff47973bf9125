// The broker password kept apart: in a file only its owner reads, refused
// when others could; forgotten when emptied; every save kept when several
// programs save at once, and a save that cannot have the store in time
// fails.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "broker_passwords.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

// The names in `folder`, without "." and "..".
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

const std::set<std::string> kStoreNames = {"broker-passwords", "broker-passwords.lock"};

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

// The panel, the monitor and the board saving at once: each process saves
// an entry of its own each round, all starting together; a save lost to
// another's read-modify-write would be missing at the end, although its
// Write said it was kept.
TEST(BrokerPasswordsTest, EverySaveIsKeptWhenSeveralProgramsSaveAtOnce) {
  constexpr int kPrograms = 4;
  constexpr int kRounds = 20;
  const auto key = [](int program, int round) {
    return BrokerPasswords::KeyOf("bench" + std::to_string(program), "broker", 1000 + round);
  };
  const auto password = [](int program, int round) {
    return "p" + std::to_string(program) + "\tr" + std::to_string(round);
  };
  testing::TempFolder home;
  const std::string folder = home / "kolvane";
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> programs;
  for (int program = 0; program < kPrograms; ++program) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      // The start: every program waits for the parent to close its end.
      close(start[1]);
      char none = 0;
      if (read(start[0], &none, 1) != 0) _exit(100);
      // A wait no busy disk reaches: this test is about losing, not waiting.
      const BrokerPasswords passwords(folder, std::chrono::minutes(2));
      int failed = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (!passwords.Write(key(program, round), password(program, round))) ++failed;
      }
      _exit(failed);
    }
    programs.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (const pid_t pid : programs) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a program's saves reported failure (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
  }
  ASSERT_EQ(programs.size(), static_cast<std::size_t>(kPrograms)) << "could not start every program";

  const BrokerPasswords passwords(folder);
  for (int program = 0; program < kPrograms; ++program) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(passwords.Read(key(program, round)), password(program, round)) << key(program, round);
    }
  }
  EXPECT_EQ(NamesIn(folder), kStoreNames) << "no temporary file is left behind";
}

TEST(BrokerPasswordsTest, ASaveThatCannotHaveTheStoreInTimeFailsAndChangesNothing) {
  testing::TempFolder home;
  const std::string folder = home / "kolvane";
  const BrokerPasswords passwords(folder, std::chrono::milliseconds(200));
  const std::string key = BrokerPasswords::KeyOf("bench3", "broker", 8883);
  ASSERT_TRUE(passwords.Write(key, "before"));

  // Another program's save holding the store: a flock belongs to the open
  // file, so this second opening competes as another program's would.
  const int other = open((folder + "/broker-passwords.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  wxString problem;
  EXPECT_FALSE(passwords.Write(key, "after", &problem));
  EXPECT_NE(problem.find("another program held"), wxString::npos) << problem;
  EXPECT_EQ(passwords.Read(key), "before") << "read without the lock";
  EXPECT_EQ(NamesIn(folder), kStoreNames);

  close(other);
  EXPECT_TRUE(passwords.Write(key, "after"));
  EXPECT_EQ(passwords.Read(key), "after");
}

}  // namespace
}  // namespace kolvane
