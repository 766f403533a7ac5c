// The status bar's field for the line server: where the forwarder stands, read every few seconds.
#include <QTimer>

#include "ui/main_status_bar.h"
#include "ui/vx_sample_dlg.h"
#include "uilogic/server_status.h"

namespace {

// The forwarder's state changes with batches and outages, not with each row: a glance every two
// seconds is enough and costs the store one small read.
constexpr int kServerPollMs = 2000;

} // namespace

std::string CVxSampleDlg::ServerConninfo() const
{
    return m_config.StoreServer;
}

void CVxSampleDlg::SetServerStatusSource(std::function<ForwardStatus()> source)
{
    m_serverStatus = std::move(source);
    if (m_serverTick == nullptr) {
        m_serverTick = new QTimer(this);
        m_serverTick->setInterval(kServerPollMs);
        // The timer fires on the GUI thread, where the status bar lives.
        connect(m_serverTick, &QTimer::timeout, this, &CVxSampleDlg::ShowServerStatus, Qt::DirectConnection);
    }
    if (m_serverStatus)
        m_serverTick->start();
    else
        m_serverTick->stop();
    ShowServerStatus();
}

void CVxSampleDlg::ShowServerStatus()
{
    const ServerStatusView view = m_serverStatus ? ServerStatusViewOf(m_serverStatus()) : ServerStatusView {};
    m_statusBar->SetServer(view.Shown ? UiText(view.Text) : QString(), view.Alarm);
}

void CVxSampleDlg::WatchServer()
{
    const std::string conninfo = ServerConninfo();
    if (conninfo.empty()) {
        m_serverReader.reset();
        SetServerStatusSource({});
        return;
    }
    m_serverReader = std::make_unique<CServerStatusReader>(StorePath(), conninfo);
    // The forwarder of this window's captures knows best while it runs; before the first capture
    // (or beside another process's) the store's record says where forwarding stands.
    SetServerStatusSource([this, reader = m_serverReader.get()] {
        const ForwardStatus running = m_session->Controller().ServerStatus();
        return running.State != ForwardState::Off ? running : reader->Read();
    });
}
