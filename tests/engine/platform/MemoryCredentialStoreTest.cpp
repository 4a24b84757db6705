/*
 * Runs the shared credential store contract against the in-memory store, by handing the suite a
 * name and a function that makes a new store.
 */
#include "tests/engine/platform/CredentialStoreContract.h"

#include "engine/platform/MemoryCredentialStore.h"

namespace engine::platform::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Memory, CredentialStoreContract,
                         ::testing::Values(CredentialStoreBackend{
                             "memory",
                             []() -> Result<std::unique_ptr<CredentialStore>> {
                                 // Converts to a pointer to the base class first, the value type
                                 // that the Result holds.
                                 return std::unique_ptr<CredentialStore>{
                                     std::make_unique<MemoryCredentialStore>()};
                             }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace engine::platform::test
