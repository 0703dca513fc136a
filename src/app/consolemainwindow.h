#pragma once

#include <QMainWindow>
#include <memory>

namespace tq {

class ConsoleMenus;
class frmMain;

// The console's top-level window: the menu bar above, and below it the
// working window frmMain as the client, at its own fixed 716×653 with every
// control where it always was. Closing the frame closes the client, which
// runs its unload.
class ConsoleMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ConsoleMainWindow(std::unique_ptr<frmMain> client);
    ~ConsoleMainWindow() override;

    frmMain& client() const { return *client_; }
    // The menus; made once by the composition root.
    void SetMenus(ConsoleMenus* menus) { menus_ = menus; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmMain* client_;
    ConsoleMenus* menus_ = nullptr;
    bool centred_ = false;
};

}  // namespace tq
