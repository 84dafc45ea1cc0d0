// tsplashform.h - TSplashForm, the splash window shown while the program starts, with its status line, and the
// start-up status texts that go to it and, once start-up has finished, to the main window's status bar.
//
// Main thread only. The splash is reached through one global pointer (SplashForm) and owned through it: it is
// created by showSplash and deleted by closeSplash.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

class TSplashForm : public QWidget {
    Q_OBJECT

public:
    QWidget* BackPanel = nullptr;        ///< fills the form and holds the labels
    QLabel* LoadingLabel = nullptr;      ///< bold navy, 540 pixels wide
    QLabel* Copyright = nullptr;         ///< one line, cut with an ellipsis
    QLabel* ZOLHomeLinkLabel = nullptr;  ///< navy and underlined; a click opens the maker's home page
                                         ///< (hidden while no host is set)
    QLabel* StatusLabel = nullptr;       ///< bold, centred, 361 by 25 pixels

    /// A window of 568 by 97 pixels of client area with a title and no border icons, centred on the screen;
    /// makes itself the splash (SplashForm). The labels' texts are set by showSplash.
    explicit TSplashForm(QWidget* owner = nullptr);
    /// Clears SplashForm when it points here.
    ~TSplashForm() override;

    /// Dragging with the left button held moves the splash.
    void FormMouseMove(Qt::MouseButtons buttons);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// The splash window; null when there is none.
extern TSplashForm* SplashForm;

/// Creates and shows the splash with "Loading Zolvane v16.0304" and the status "Loading...". Nothing when
/// interface flag Flags5 bit 0x100 is clear, a splash exists already, the start is minimised (run flag 0x200) or
/// there are no interface settings.
void showSplash();

/// Shows a start-up status text (null does nothing): in the splash's status line, painted at once, when a
/// splash exists; and in the main window's status bar (kStatusResult, with flag 1 also kStatusCaption) once
/// start-up has finished.
void showStartupStatus(const char16_t* text, std::uint32_t flags);

/// Paints the splash at once, when there is one.
void repaintSplash();

/// Closes and deletes the splash and clears SplashForm; nothing when there is none.
void closeSplash();
