<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>正在連線至 Base Unit...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>正在等待 Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>可在 %1 上分享</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>可以分享</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>正在 %1 上分享</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>正在分享</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>連線失敗。請將 Lumicaster Button 與 Base Unit 重新配對。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>與 Base Unit 的連線已中斷，請將 Lumicaster Button 歸還至會議室 %1。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>與 Base Unit 的連線已中斷，請將 Lumicaster Button 歸還至會議室。</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>無法連線至 Base Unit。請確認 Base Unit 已開啟。</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>無法連線至 Lumicaster Button。請插入 Button。</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>預設擷取模式可能較快，但可能遺失部分細節。</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>此擷取模式可擷取更多細節，但效能可能較低。</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>無法變更擷取模式</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>電池電量不足！剩餘 %1%。</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>此應用程式有可用的更新。為避免相容性問題，請透過此&lt;a href='%1'&gt;連結&lt;/a&gt;從 Lumicaster Button 下載最新版本。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>開始分享</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>停止分享</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>全螢幕顯示我</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>共用桌面</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>主要桌面</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>延伸桌面</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>關於 %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="vanished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation>版本號碼</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster 用戶端</translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation>Lumicaster Button</translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation>Lumicaster Base Unit</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>使用者授權合約</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;已與 %1 配對</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;配對裝置：%1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>投影機正在暖機...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>投影機正在關機...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>所有 Button 都正由其他應用程式使用。</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>顯示版面已滿。按住 Lumicaster Button 即可全螢幕顯示內容。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>正在更新，無法分享。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>無法分享。</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>顯示版面已滿。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>無法載入 %1。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>若要使用延伸桌面功能，必須安裝 Lumicaster Extension Pack。&lt;br&gt;按一下下方的連結即可下載 Extension Pack：</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>waveInPrepareHeader 發生錯誤：%1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>waveInAddBuffer 發生錯誤：%1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>waveInStart 發生錯誤：%1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] 無法連線至 Button。</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>無法連線至 Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>連線描述元過長，無法傳送。</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>顯示版面已滿。按住 Lumicaster Button 即可全螢幕顯示內容。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>無法分享。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>正在更新，無法分享。</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Base Unit 偵測不到任何顯示器，無法分享。</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>已連接型號為 %1 的 Button，但它不支援主持功能。若要在主持工作階段中分享，請配對並連接型號為 %2 的 Button</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>已啟用記錄（層級：%1）。記錄檔儲存在 %2。</translation>
    </message>
</context>
</TS>
