// Merge shim: the test folder helper lives in tests/support/. Remove this
// file once nothing includes it by its old path.
#pragma once
#include "../support/test_folder.h"
