#include "rf_test/rf_test_dlg.h"
