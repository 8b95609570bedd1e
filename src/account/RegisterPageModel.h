// RegisterPageModel: the registration form, the text-message code request with its 60 s
// countdown, and the registration request. States of the code control: idle (isSendSMS
// false), checking (isSendSMS true, time 0), counting (time 60…1); it becomes idle again one
// tick after time reaches 0. Timers run on Clock so tests can drive them.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class GeTuiModel;
class Navigator;
class ToastService;

class RegisterPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RegisterPageModel comes from AccountPages")
    Q_PROPERTY(QString userName MEMBER m_userName NOTIFY formChanged)
    Q_PROPERTY(QString mobile MEMBER m_mobile NOTIFY formChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY formChanged)
    Q_PROPERTY(QString validateCode MEMBER m_validateCode NOTIFY formChanged)
    Q_PROPERTY(QString userNameError READ userNameError NOTIFY formChanged)
    Q_PROPERTY(QString mobileError READ mobileError NOTIFY formChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
    Q_PROPERTY(QString validateCodeError READ validateCodeError NOTIFY formChanged)
    Q_PROPERTY(bool isSendSMS READ isSendSMS NOTIFY codeStateChanged)
    Q_PROPERTY(int time READ time NOTIFY codeStateChanged)
    Q_PROPERTY(bool submitBtnLoad READ submitBtnLoad NOTIFY submitBtnLoadChanged)

public:
    static constexpr int CountdownSeconds = 60;
    static constexpr int ClearFormDelayMs = 2000;

    RegisterPageModel(ApiService *api, ToastService *toast, Navigator *navigator, GeTuiModel *push,
                      QObject *parent = nullptr);
    ~RegisterPageModel() override;

    QString userNameError() const { return m_userNameError; }
    QString mobileError() const { return m_mobileError; }
    QString passwordError() const { return m_passwordError; }
    QString validateCodeError() const { return m_validateCodeError; }
    bool isSendSMS() const { return m_isSendSMS; }
    int time() const { return m_time; }
    bool submitBtnLoad() const { return m_submitBtnLoad; }

    Q_INVOKABLE QString userNameValidator(const QString &text) const;
    Q_INVOKABLE QString mobileValidator(const QString &text) const;
    Q_INVOKABLE QString passwordValidator(const QString &text) const;
    Q_INVOKABLE QString validateCodeValidator(const QString &text) const;

    // The register button.
    Q_INVOKABLE void registryFormValidate();
    QCoro::Task<void> userRegistry();
    // The send-code control; does nothing unless idle with an 11-character number.
    Q_INVOKABLE void checkMobile();
    QCoro::Task<void> sendSMS();
    void startTimer();

    // Run by the registry when the page's model is released.
    Q_INVOKABLE void onClose();

signals:
    void formChanged();
    void codeStateChanged();
    void submitBtnLoadChanged();

private:
    QCoro::Task<void> runCheckMobile();
    void tick(quint64 generation);
    void setCodeState(bool isSendSMS, int time);
    void setSubmitBtnLoad(bool on);
    void clearForm();

    ApiService *m_api;
    ToastService *m_toast;
    Navigator *m_navigator;
    GeTuiModel *m_push;

    QString m_userName, m_mobile, m_password, m_validateCode;
    QString m_userNameError, m_mobileError, m_passwordError, m_validateCodeError;
    bool m_isSendSMS = false;
    int m_time = 0;
    bool m_submitBtnLoad = false;
    quint64 m_timerGeneration = 0;
    bool m_timerRunning = false;
};

} // namespace quorix
