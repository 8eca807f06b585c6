<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Base Unit に接続しています...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Lumicaster Button を待っています</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>%1 で共有する準備ができました</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>共有する準備ができました</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>%1 で共有中</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>共有中</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>接続に失敗しました。Lumicaster Button を Base Unit と再度ペアリングしてください。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Base Unit との接続が切れました。Lumicaster Button を会議室 %1 に返却してください。</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Base Unit との接続が切れました。Lumicaster Button を会議室に返却してください。</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Base Unit に接続できませんでした。Base Unit の電源が入っているか確認してください。</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Lumicaster Button に接続できませんでした。Button を差し込んでください。</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>既定のキャプチャ モードは高速ですが、細部が失われることがあります。</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>このキャプチャ モードは細部までキャプチャしますが、パフォーマンスが低下することがあります。</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>キャプチャ モードを変更できません</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>バッテリー残量が少なくなっています。残り %1% です。</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>このアプリケーションの更新があります。互換性の問題を避けるため、この&lt;a href='%1'&gt;リンク&lt;/a&gt;から Lumicaster Button の最新バージョンをダウンロードしてください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>共有を開始</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>共有を停止</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>全画面で自分を表示</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>共有デスクトップ</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>プライマリ</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>拡張</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>%1 について...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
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
        <translation>バージョン番号</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster クライアント</translation>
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
        <translation>エンド ユーザー使用許諾契約</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;ペアリング先: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;ペアリング元: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>プロジェクターをウォームアップしています...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>プロジェクターの電源を切っています...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>すべての Button が別のアプリケーションで使用されています。</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>ディスプレイのレイアウトがいっぱいです。Lumicaster Button を長押しすると、コンテンツを全画面で表示できます。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>更新中のため共有できません。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>共有できません。</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>ディスプレイのレイアウトがいっぱいです。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>%1 を読み込めませんでした。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>拡張デスクトップ機能を使用するには、Lumicaster Extension Pack をインストールする必要があります。&lt;br&gt;下のリンクをクリックすると Extension Pack をダウンロードできます:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>waveInPrepareHeader でエラーが発生しました: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>waveInAddBuffer でエラーが発生しました: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>waveInStart でエラーが発生しました: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Button に接続できませんでした。</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Button に接続できませんでした</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>接続の記述子が長すぎるため送信できません。</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>ディスプレイのレイアウトがいっぱいです。Lumicaster Button を長押しすると、コンテンツを全画面で表示できます。</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>共有できません。</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>更新中のため共有できません。</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Base Unit がディスプレイを検出できないため共有できません。</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>モデル番号 %1 の Button が接続されましたが、この Button はモデレーションに対応していません。モデレーション セッション中に共有するには、モデル番号 %2 の Button をペアリングして接続してください</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>ログ記録が有効です (レベル: %1)。ログ ファイルは %2 に保存されます。</translation>
    </message>
</context>
</TS>
