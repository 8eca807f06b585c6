<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>正在连接 Base Unit...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>正在等待 Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>可在 %1 上共享</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>可以共享</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>正在 %1 上共享</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>正在共享</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>连接失败。请将 Lumicaster Button 与 Base Unit 重新配对。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>与 Base Unit 的连接已断开，请将 Lumicaster Button 归还到会议室 %1。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>与 Base Unit 的连接已断开，请将 Lumicaster Button 归还到会议室。</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>无法连接到 Base Unit。请检查 Base Unit 是否已打开。</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>无法连接到 Lumicaster Button。请插入 Button。</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>默认捕获模式可能更快，但可能丢失部分细节。</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>此捕获模式可以捕获更多细节，但性能可能较低。</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>无法更改捕获模式</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>电池电量低！剩余 %1%。</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>此应用程序有可用更新。为避免兼容性问题，请通过此&lt;a href='%1'&gt;链接&lt;/a&gt;从 Lumicaster Button 下载最新版本。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>开始共享</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>停止共享</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>全屏显示我</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>共享桌面</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>主桌面</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>扩展桌面</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>关于 %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
