// The Help menu's update check. The self-update module fills this in; until
// then the entry does nothing.
#include "main_face/menu_ctrl.h"

void MenuCtrl::dealCheckUpdate() {}
