#include "stream.hpp"

namespace zor::test {

// Under Wine, Schannel does not check certificates against a store, so there is nothing for a
// TLS test server to show on Windows.
std::unique_ptr<TlsIdentity> TlsIdentity::make(const platform::Path&) { return nullptr; }

}  // namespace zor::test
