#pragma once
// An engine for each test of a program whose tests make none of their own (requests, jobs and
// services reach the current engine's backends). The engine is made before the test's fixture
// and destroyed after it, so nothing a test made outlives it; a test that makes its own engine
// uses that one while it lives. Call once in main, before RUN_ALL_TESTS.

namespace vr360::test {

void AddEnginePerTest();

}  // namespace vr360::test
