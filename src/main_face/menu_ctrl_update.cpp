// The Help menu's update check: the main window runs the flow.
#include "main_face/main_dlg.h"
#include "main_face/menu_ctrl.h"

void MenuCtrl::dealCheckUpdate() {
    if (parent)
        parent->dealCheckUpdate();
}
