/*
 * Passes the application to the base window class and adds no behaviour.
 */
#include "game/frame/main_frame.h"

CMainFrame::CMainFrame(CGameFrameApp* app) : CGameFrameWnd(app) {}

CMainFrame::~CMainFrame() = default;
