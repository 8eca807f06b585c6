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
        <translation>版本号</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster 客户端</translation>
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
        <translation>最终用户许可协议</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;已与 %1 配对</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;配对设备：%1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>投影仪正在预热...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>投影仪正在关闭...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>所有 Button 都正被其他应用程序使用。</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>显示布局已满。按住 Lumicaster Button 可全屏显示内容。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>正在更新，无法共享。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>无法共享。</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>显示布局已满。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>无法加载 %1。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>要使用扩展桌面功能，需要安装 Lumicaster Extension Pack。&lt;br&gt;单击下面的链接即可下载 Extension Pack：</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>waveInPrepareHeader 出错：%1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>waveInAddBuffer 出错：%1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>waveInStart 出错：%1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] 无法连接到 Button。</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>无法连接到 Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>连接描述符过长，无法发送。</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>显示布局已满。按住 Lumicaster Button 可全屏显示内容。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>无法共享。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>正在更新，无法共享。</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Base Unit 检测不到任何显示器，无法共享。</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>已连接型号为 %1 的 Button，它不支持主持功能。要在主持会话期间共享，请配对并连接型号为 %2 的 Button</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>日志记录已启用（级别：%1）。日志文件保存在 %2。</translation>
    </message>
</context>
</TS>
