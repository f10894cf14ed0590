#include "rf_signal_collection/rf_signal_collection_dlg.h"
