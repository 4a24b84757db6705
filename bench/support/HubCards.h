#pragma once

// The hub's list as a long search leaves it, for benchmarks of scenes that show it.
namespace bench_support {

// Replaces the hub's listings with `count` unlocked model listings and makes their cards.
void FillHubWithModelCards(int count);

}  // namespace bench_support
