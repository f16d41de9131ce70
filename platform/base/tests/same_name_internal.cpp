// The internal function that both same-name libraries define under one name.
// It carries no export mark: each library must keep its own.
#include <string>

namespace kvxsamename {

std::string owner() { return KVX_SAME_NAME_OWNER; }

}  // namespace kvxsamename
