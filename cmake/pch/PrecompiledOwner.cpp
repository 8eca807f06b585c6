// Carries a precompiled header that other targets reuse; it has no code of its own.
namespace {
[[maybe_unused]] const int kNothing = 0;
}
