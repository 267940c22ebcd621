/*
 * Keeps accounts in a map under name_key and mirrors them to a file when one is set. open() fills
 * the map from the file, and create() rewrites the whole file from the map, so the two agree after
 * each successful call.
 */
#include "accounts.hpp"

#include <fmt/format.h>

#include <system_error>

namespace zor::hall {

Result<AccountStore> AccountStore::open(const platform::Path& file) {
  AccountStore store;
  // Set before the check for the file, so a store that starts without one still creates it with
  // the first account.
  store.file_ = file;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return store;
  auto text = platform::read_file(file);
  if (!text) return fail(fmt::format("{}: {}", platform::display(file), text.error()));
  std::size_t number = 0;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Blank lines are counted too, so the number in an error matches what an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto space = line.find(' ');
    const auto key = parse_login_key(line.substr(0, space));
    // Only the first space separates, so any further ones go to account_name as part of the name.
    const auto name = space == std::string_view::npos ? std::nullopt : account_name(line.substr(space + 1));
    if (!key || !name) {
      return fail(fmt::format("{}: line {} is not a login key and an account name",
                              platform::display(file), number));
    }
    // When two lines have the same name_key, the later one wins.
    store.accounts_[name_key(*name)] = Account{*name, *key};
  }
  return store;
}

std::optional<Account> AccountStore::find(std::string_view name) const {
  const auto it = accounts_.find(name_key(name));
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

Status AccountStore::create(const Account& account) {
  const std::string key = name_key(account.name);
  if (accounts_.contains(key)) return fail(fmt::format("The name {} is taken.", account.name));
  accounts_[key] = account;
  if (file_) {
    if (auto written = platform::write_file(*file_, file_text()); !written) {
      // The account is taken out again, so a failed write leaves the name free for another try.
      accounts_.erase(key);
      return fail(fmt::format("{}: {}", platform::display(*file_), written.error()));
    }
  }
  return {};
}

std::string AccountStore::file_text() const {
  std::string out;
  // Lines come out in name_key order, not in order of creation.
  for (const auto& [key, account] : accounts_) {
    out += fmt::format("{} {}\n", key_text(account.key), account.name);
  }
  return out;
}

}  // namespace zor::hall
