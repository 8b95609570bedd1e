/*
 * Resets the two capture flags and signals the change, even when they were already clear.
 */
#include "net/CameraHelper.h"

#include "core/Log.h"

namespace quorix {

CameraHelper::CameraHelper(QObject *parent)
    : QObject(parent)
{
}

void CameraHelper::releaseCamera()
{
    m_cameraReady = false;
    m_recording = false;
    emit changed();
    qCInfo(lcNet).noquote() << "----✅ 已销毁拍照摄像头 ---- ";
}

} // namespace quorix
