#pragma once
// The development server's accounts: name and login key, in memory and, when a file is named,
// kept there as lines of "KEY NAME" (64 hex digits, a space, the name as created).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "login_key.hpp"
#include "platform/platform.hpp"

namespace zor::hall {

struct Account {
  std::string name;
  LoginKey key{};
};

class AccountStore {
 public:
  AccountStore() = default;
  // Reads the file when it exists (a missing one is an empty store) and writes it on every
  // new account. A line that is not "KEY NAME" is refused with its number.
  static Result<AccountStore> open(const platform::Path& file);

  std::optional<Account> find(std::string_view name) const;
  // Refused when the name is already taken or the file cannot be written.
  Status create(const Account& account);

 private:
  std::string file_text() const;

  std::map<std::string, Account> accounts_;  // by name_key
  std::optional<platform::Path> file_;
};

}  // namespace zor::hall
